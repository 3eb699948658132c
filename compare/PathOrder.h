#pragma once
// The order of a difference list: paths compared name by name, so that everything below a
// folder follows the folder itself, and names by Unicode code point (the byte order of
// their UTF-8). A name byte that is not UTF-8, kept as a lone surrogate, sorts after
// U+FFFF and before the characters beyond it. Case and width are not folded: "B" comes
// before "a".

#include <string_view>

// <0, 0 or >0 as a comes before, equals or comes after b. Both are paths as CDiffEntry
// holds them ("\" between names, a trailing "\" for a folder).
int ComparePaths(std::u16string_view a, std::u16string_view b);

inline bool PathBefore(std::u16string_view a, std::u16string_view b) { return ComparePaths(a, b) < 0; }
