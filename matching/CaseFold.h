#pragma once
// Case-insensitive comparison of names: Unicode simple case folding (CaseFolding.txt,
// statuses C and S), the same in every state of the program: a result must not depend on
// an unrelated earlier action. Used by
// path navigation and the file list's selection of a jump target.
// No locale is consulted and nothing is allocated.

#include <string_view>

// The simple case folding of one code point (itself when it has none).
char32_t FoldCase(char32_t c);

// Whether two UTF-16 names are equal after folding each code point. Surrogate pairs are
// folded as one code point; a lone surrogate (such as an escaped name byte) matches only
// itself.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
