#pragma once
// Runs a save job on the terminal, for command-line use without a display.

#include <string>

// Scans target into saveTo; the phase and the counters show on one line refreshed every
// 100 ms while standard error is a terminal. Prints "完了しました" and returns 0 on success,
// prints the error on standard error and returns 1 on failure.
int RunSaveOnConsole(const std::string& target, const std::string& saveTo);
