#include "PathOrder.h"

#include <cstdint>

namespace {
// A code unit's rank: the separator below everything, so that "a\b" comes before "a b";
// then code point order, which differs from code-unit order only in that U+E000..U+FFFF
// come before the surrogates that make up U+10000 and above.
uint32_t Rank(char16_t unit)
{
    if (unit == u'\\')
        return 0;
    if (unit < 0xD800)
        return uint32_t(unit) + 1;
    if (unit >= 0xE000)
        return uint32_t(unit) - 0x800 + 1;
    return uint32_t(unit) + 0x2000 + 1;
}
}  // namespace

int ComparePaths(std::u16string_view a, std::u16string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        return Rank(a[i]) < Rank(b[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
