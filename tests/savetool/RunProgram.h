#pragma once
// Runs a program of ours as a user would from a terminal without a display.

#include <string>
#include <vector>

struct CProgramRun {
    int m_nExit = -1;
    std::string m_strOut;
    std::string m_strErr;
};

// Runs path with args, standard input from /dev/null, no display in the environment.
CProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args);
