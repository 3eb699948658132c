#pragma once
// Opening a file that is to be read as a catalog, an index part or a manifest: without
// blocking on a FIFO or a device's open, and only when it is a regular file, so a FIFO
// named *.qdx in a watched folder, or a device behind a link, can neither hang nor be
// read as something it is not.

#include "ProgramErrors.h"

#include <sys/stat.h>

#include <string>

// Opens path read-only (O_CLOEXEC, O_NONBLOCK while opening, cleared after); the
// descriptor, or -1 with error set to errno, EISDIR for a folder or
// ERROR_NOT_REGULAR_FILE. st, when given, receives the opened file's status.
int OpenRegularFile(const std::string& path, int& error, struct stat* st = nullptr);

// The same open for a reader that also takes a stream (a pipe, a device): whatever the path
// names, only a folder (EISDIR) is refused; st receives the opened file's status, from
// which the caller tells what it is.
int OpenWithoutWaiting(const std::string& path, int& error, struct stat& st);

// Whether mode is of a regular file; the error to report otherwise (EISDIR or
// ERROR_NOT_REGULAR_FILE), 0 for a regular file.
int NotRegularFileError(mode_t mode);
