#pragma once
// Error values of the programs' own, for failures that no errno names; they travel where
// errno values do (CFileException, reports) and SystemErrorText says them in words. Far
// above every errno.

// A path that is there but is not a regular file (a FIFO, a device, a socket; a folder is
// EISDIR).
constexpr int ERROR_NOT_REGULAR_FILE = 0x10000;
// A result that is a file the writer reads.
constexpr int ERROR_SAME_AS_SOURCE = 0x10001;
