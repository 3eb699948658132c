#pragma once
// Ctrl-C, SIGTERM and SIGHUP while Brindlet runs: the running save is asked to stop, so that
// its temporary goes and the earlier catalog stays, and the process then ends by the same
// signal, as a shell expects (status 130 for Ctrl-C, 143 for SIGTERM). A second signal ends
// the process at once. A file-size limit (SIGXFSZ) no longer kills the process: the write
// fails with EFBIG and the save reports it like any other write error.

class CSaveJob;

void InstallInterruptHandlers();

// The job that a signal stops; nullptr for none. The job must outlive its registration.
void SetInterruptedJob(CSaveJob* pJob);

// The signal that arrived, or 0.
int InterruptSignal();

// Ends the process by signal sig with its default action.
[[noreturn]] void EndByInterrupt(int sig);
