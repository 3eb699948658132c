#pragma once
// Text for a terminal: the bytes of control characters (C0, DEL, C1) and bytes that are not
// UTF-8 become \ooo, the way `ls -b` shows them; everything else passes unchanged. Every
// qdx command shows names on a terminal through this, so that no name can steer it.

#include <cstdio>
#include <string>
#include <string_view>

std::string TerminalBytes(std::string_view bytes);

// Whether stream writes to a terminal.
bool IsTerminal(FILE* stream);
