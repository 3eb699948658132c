#pragma once
// What qdx's commands share about the terminal: whether a stream is one, and how names are
// shown on it.

#include <cstdio>
#include <string>
#include <string_view>

// Text for a terminal: the bytes of control characters (C0, DEL, C1) and bytes that are not
// UTF-8 become \ooo, the way `ls -b` shows them; everything else passes unchanged.
std::string TerminalBytes(std::string_view bytes);

bool IsTerminal(FILE* stream);
