#include "InterruptSignals.h"

#include "SaveJob.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> g_nSignal{0};
std::atomic<CSaveJob*> g_pJob{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<CSaveJob*>::is_always_lock_free,
              "used from a signal handler");

void OnInterrupt(int sig)
{
    if (g_nSignal.exchange(sig) != 0) {
        ::signal(sig, SIG_DFL);  // asked twice: do not wait for the job
        ::raise(sig);
        return;
    }
    if (CSaveJob* pJob = g_pJob.load())
        pJob->Cancel();  // a relaxed store into a lock-free atomic
}
}  // namespace

void InstallInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

void SetInterruptedJob(CSaveJob* pJob)
{
    g_pJob.store(pJob);
    if (pJob && g_nSignal.load() != 0)
        pJob->Cancel();  // the signal came before the job was registered
}

int InterruptSignal() { return g_nSignal.load(); }

void EndByInterrupt(int sig)
{
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // not reached when the default action ends the process
}
