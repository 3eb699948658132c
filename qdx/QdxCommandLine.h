#pragma once
// The reading of a command line that every qdx command shares: an argument that does not
// begin with "-", "-" itself and everything after "--" are positional; any other is an
// option, which the command reads itself, taking a value from the next argument when it
// needs one (that value may begin with "-": --size -1k).

#include <string>
#include <vector>

class CQdxCommandLine {
public:
    // Reads argv[first...].
    CQdxCommandLine(int argc, char** argv, int first) : m_argc(argc), m_argv(argv), m_next(first) {}

    // The next option in arg, after the positional arguments before it went to positional;
    // false at the end.
    bool NextOption(std::string& arg, std::vector<std::string>& positional);
    // The value of the option just read (name as typed): the next argument; false with
    // problem set when there is none.
    bool Value(const std::string& name, std::string& value, std::string& problem);

private:
    int m_argc;
    char** m_argv;
    int m_next;
    bool m_bOptionsEnded = false;
};
