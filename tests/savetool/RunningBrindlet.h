#pragma once
// Brindlet run by a test as a user without special rights, and a Brindlet process started by
// a test, its standard output and error appended to a log
// file, without a display (so it saves on the terminal): for tests that signal a save while
// it runs and look at what it leaves.

#include "RunProgram.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class CRunningBrindlet {
public:
    CRunningBrindlet(const std::vector<std::string>& args, const std::string& log)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        std::vector<char*> argv{const_cast<char*>(BRINDLET_PATH)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("DISPLAY=", 0) && std::string(*e).rfind("QT_QPA_PLATFORM=", 0))
                env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, BRINDLET_PATH, &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits (at most a generous while, against a hang) until the process holds a file that
    // accept takes, by the path its descriptor names.
    template <typename Accept> bool WaitForOpenFile(Accept accept) const
    {
        const std::string fds = "/proc/" + std::to_string(m_pid) + "/fd";
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
             std::chrono::steady_clock::now() < end;) {
            if (DIR* d = opendir(fds.c_str())) {
                while (dirent* e = readdir(d)) {
                    char link[4096];
                    const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), link, sizeof link);
                    if (n > 0 && accept(std::string(link, size_t(n)))) {
                        closedir(d);
                        return true;
                    }
                }
                closedir(d);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    // Until the process has path open.
    bool WaitForOpen(const std::string& path) const
    {
        return WaitForOpenFile([&](const std::string& open) { return open == path; });
    }
    // Until it holds a file in folder other than a log: its result is being written.
    bool WaitForFileIn(const std::string& folder) const
    {
        return WaitForOpenFile([&](const std::string& open) {
            return open.rfind(folder + "/", 0) == 0 && open.find("/log") == std::string::npos;
        });
    }
    // The exit status as a shell reports it: 128 + the signal for a process ended by one.
    int Wait() const
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

inline const char* const SETPRIV = "/usr/bin/setpriv";

// Brindlet as a user without special rights: permissions bind it as they bind a user. As root
// the run drops to nobody through setpriv; ran is false when it cannot (no setpriv).
inline CProgramRun RunBrindletUnprivileged(const std::vector<std::string>& args, bool& ran)
{
    ran = true;
    if (::geteuid() != 0)
        return RunProgram(BRINDLET_PATH, args);
    if (::access(SETPRIV, X_OK) != 0) {
        ran = false;
        return {};
    }
    std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups", "--", BRINDLET_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(SETPRIV, all);
}
