#pragma once
// Why a system call failed, in the words the programs show the user (Japanese, UTF-8).

#include <string>

// The reason for errno value error, for example "アクセスが拒否されました" for EACCES.
// Values without a text of their own fall back to the C library's description.
std::string SystemErrorText(int error);
