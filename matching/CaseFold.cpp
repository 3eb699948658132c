#include "CaseFold.h"

#include "FoldRuns.h"

#include <cstdint>

namespace {
constexpr FoldRun FOLD_RUNS[] = {
#include "CaseFoldTable.inc"
};

// Decodes the code point at text[i] and advances i; a lone surrogate is taken as it is.
char32_t NextCodePoint(std::u16string_view text, size_t& i)
{
    const char16_t u = text[i++];
    if (u >= 0xD800 && u <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
    return u;
}
}  // namespace

char32_t FoldCase(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return MapByRuns(FOLD_RUNS, c);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t ua = a[i], ub = b[j];
        if (ua < 0x80 && ub < 0x80) {  // the common case, without a table look-up
            if (ua != ub && FoldCase(ua) != FoldCase(ub))
                return false;
            ++i, ++j;
            continue;
        }
        if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j)))
            return false;
    }
    return i == a.size() && j == b.size();
}
