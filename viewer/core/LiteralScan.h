#pragma once
// Finding a run of UTF-16 units in a long stretch of units: the search's "*text*" patterns
// tested over whole runs of names at once instead of name by name.

#include <string_view>

// The first place in [from, end) where literal starts and fits wholly before end; end when
// there is none. An empty literal is found at from.
const char16_t* FindLiteral(const char16_t* from, const char16_t* end, std::u16string_view literal);
