/*
 * Keeps the default blocks on the C++ heap, pairing new[] with delete[].
 */
#include "Clipboard.h"

#include <new>

char16_t* IClipboard::AllocateBlock(size_t units) { return new (std::nothrow) char16_t[units]; }

void IClipboard::FreeBlock(char16_t* block) { delete[] block; }
