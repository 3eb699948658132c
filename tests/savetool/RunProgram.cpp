/*
 * Spawns a program with its output sent to two files in a temporary folder, waits for it to end
 * and returns its exit status with both texts. With files instead of pipes, a large output cannot
 * block the child while the parent waits.
 */
#include "RunProgram.h"

#include "TempDir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

CProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args)
{
    CTempDir dir;
    const std::string out = dir / "out", err = dir / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // rfind from position 0 gives 0 only when the entry begins with that name, so any other
        // result, npos included, keeps the entry.
        if (entry.rfind("DISPLAY=", 0) && entry.rfind("WAYLAND_DISPLAY=", 0) && entry.rfind("QT_QPA_PLATFORM=", 0))
            env.push_back(entry);
    }
    // Pointers are taken only once env is complete, since a growing vector would move its strings.
    std::vector<char*> envp, argv{const_cast<char*>(path.c_str())};
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    CProgramRun run;
    pid_t pid;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by signal 9 gives 137; if the spawn fails, m_nExit stays -1.
        run.m_nExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.m_strOut = ReadFileBytes(out);
    run.m_strErr = ReadFileBytes(err);
    return run;
}
