#pragma once
// Writing a whole buffer to a descriptor: the write is repeated until every byte is out,
// as a signal or a pipe may cut it short.

#include <cstddef>
#include <string>

// Writes size bytes of data to fd; throws CFileException (write, with the system's error,
// ENOSPC when the system takes nothing) naming path.
void WriteAll(int fd, const std::string& path, const void* data, size_t size);
