/*
 * Walks the arguments once through a single index that both methods advance, so a command has to
 * fetch an option's value before it asks for the next option.
 */
#include "QdxCommandLine.h"

bool CQdxCommandLine::NextOption(std::string& arg, std::vector<std::string>& positional)
{
    while (m_next < m_argc) {
        arg = m_argv[m_next++];
        if (m_bOptionsEnded || arg.size() < 2 || arg[0] != '-')
            positional.push_back(arg);
        else if (arg == "--")
            m_bOptionsEnded = true;
        else
            return true;
    }
    return false;
}

bool CQdxCommandLine::Value(const std::string& name, std::string& value, std::string& problem)
{
    if (m_next >= m_argc) {
        problem = "option " + name + " needs a value";
        return false;
    }
    value = m_argv[m_next++];
    return true;
}
