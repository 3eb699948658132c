#pragma once
// The matching options of a test case, in the order CMatchOptions holds them.
#include "MatchOptions.h"

inline CMatchOptions Options(bool ignoreCase, bool width, bool kana, bool romaji = false, bool regex = false)
{
    return {ignoreCase, width, kana, romaji, regex};
}
