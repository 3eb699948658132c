#pragma once
// Runs the qdx command in this process, with its standard output and error captured.

#include "QdxCommand.h"
#include "QdxTestOptions.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

struct Outcome {
    int status;
    std::string out, err;
};

inline std::string Slurp(FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        s.append(buffer, n);
    return s;
}

// args without the program name; reading picks the one-pass or the tree-building commands.
inline Outcome Qdx(std::vector<std::string> args, QdxReading reading = QdxReading::streaming)
{
    args.insert(args.begin(), "qdx");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Outcome o;
    {
        // Back to the program's reading however the command ends.
        struct CReading {
            explicit CReading(QdxReading r) { g_qdxTestOptions.m_reading = r; }
            ~CReading() { g_qdxTestOptions = {}; }
            CReading(const CReading&) = delete;
            CReading& operator=(const CReading&) = delete;
        } scoped(reading);
        o.status = RunQdx(int(args.size()), argv.data(), out, err);
    }
    o.out = Slurp(out);
    o.err = Slurp(err);
    std::fclose(out);
    std::fclose(err);
    return o;
}

// qdx in this process with its standard output on a pseudo-terminal: the status, the error
// and whatever reached the terminal, without the carriage returns it puts before line feeds.
inline Outcome QdxOnATerminal(std::vector<std::string> args)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return {-1, "", "no pseudo-terminal"};
    FILE* out = std::fopen(::ptsname(master), "w");
    FILE* err = std::tmpfile();
    args.insert(args.begin(), "qdx");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome o;
    o.status = RunQdx(int(args.size()), argv.data(), out, err);
    std::fclose(out);
    o.err = Slurp(err);
    std::fclose(err);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        o.out.append(buffer, size_t(n));
    ::close(master);
    std::erase(o.out, '\r');
    return o;
}
