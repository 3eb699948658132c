#pragma once
// Runs a piece of a test in a child process: for work that would hang for ever on a fault
// (a reader blocked in a FIFO's open) and for work done as another user (a library that
// user may not write; root writes anything).

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace inchild {

constexpr uid_t SAME_USER = uid_t(-1);
constexpr uid_t NOBODY = 65534;

// The text work returned; nothing when the child did not end by itself (it hung and was
// stopped by its alarm, crashed, or could not become user). The alarm is a guard against
// a hang, far beyond any run's time, not a measure.
inline std::optional<std::string> Run(const std::function<std::string()>& work, uid_t user = SAME_USER)
{
    std::fflush(nullptr);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(60);
        if (user != SAME_USER && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(3);
        const std::string text = work();
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(pipeEnds[1], text.data() + done, text.size() - done);
            if (n <= 0)
                ::_exit(4);
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

// As Run, as a user who may not write what root's tests made: nobody when this runs as
// root, else this process's own user (for whom the files' modes suffice).
inline std::optional<std::string> RunAsOtherUser(const std::function<std::string()>& work)
{
    return Run(work, ::geteuid() == 0 ? NOBODY : SAME_USER);
}

}  // namespace inchild
