#pragma once
// Runs a save job on the terminal, for command-line use without a display.

#include "ContentHasher.h"
#include "LibraryAdd.h"
#include "SaveJob.h"

#include <string>

// Exit statuses of a command-line save, in the terminal and in the dialog alike.
enum class SaveExitStatus : int {
    complete = 0,       // the catalog was written and holds everything
    failed = 1,         // nothing was written; an earlier catalog is as it was
    partial = 2,        // the catalog was written, but folders that could not be read are
                        // recorded empty, names had to be changed to be stored, or files
                        // to be hashed could not be read or changed while read
    libraryFailed = 3,  // the catalog was written (complete or partial), but it could not be
                        // added to the library as asked; the library is as it was
};

// Scans target into saveTo (both bytes, as the system takes them); the phase and the
// counters show on one line refreshed every 100 ms while standard error is a terminal.
// Prints "完了しました" after a written catalog, each warning and a summary on standard
// error, and errors on standard error. Returns the exit status; a signal that stops the
// save ends the process by that signal once the temporary is gone.
// threads read the folders (and, with hash, which records every file's content, the
// files); 0: the default. With library.m_bAdd a written catalog is then
// added to the library: "ライブラリに追加しました" on standard output, or a warning on
// standard error and SaveExitStatus::libraryFailed; the catalog stays saved either way.
// recording: what the catalog records besides the tree (by default the volume facts).
int RunSaveOnConsole(const std::string& target, const std::string& saveTo, int threads = 0,
                     const CLibraryChoice& library = {}, bool hash = false, const CSaveRecording& recording = {});

// The warning lines of a save: one per folder that could not be read and per changed
// name, then one summary line; then, when hashReport names files without a hash, one line
// per such file and a summary of them; empty for a complete save. Control characters in
// paths are shown escaped when forTerminal is true.
struct CScanReport;
std::string FormatSaveWarnings(const CScanReport& report, bool forTerminal, const CHashReport* hashReport = nullptr);
