#include "LiteralScan.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
bool RestMatches(const char16_t* at, std::u16string_view literal)
{
    return std::memcmp(at + 1, literal.data() + 1, (literal.size() - 1) * sizeof(char16_t)) == 0;
}
}  // namespace

const char16_t* FindLiteral(const char16_t* from, const char16_t* end, std::u16string_view literal)
{
    const size_t k = literal.size();
    if (k == 0)
        return from;
    if (end - from < std::ptrdiff_t(k))
        return end;
    const char16_t* const last = end - k;  // the last place the literal can start
    const char16_t first = literal.front();
    const char16_t* p = from;
#if defined(__SSE2__)
    // Eight places at a time: a place is a candidate only when both the literal's first
    // and its last unit are where they belong, which rules out nearly every place at the
    // cost of two compares. (Sixteen at a time with AVX2 measured no faster: a search is
    // bound by memory, not by these compares.)
    const __m128i firstUnit = _mm_set1_epi16(short(first));
    const __m128i lastUnit = _mm_set1_epi16(short(literal.back()));
    for (; last - p >= 7; p += 8) {
        const __m128i atFirst = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), firstUnit);
        const __m128i atLast =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1)), lastUnit);
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(atFirst, atLast)));
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (RestMatches(p + bit / 2, literal))
                return p + bit / 2;
            mask &= ~(3u << bit);  // two mask bits per unit
        }
    }
#endif
    for (; p <= last; ++p) {
        if (*p == first && RestMatches(p, literal))
            return p;
    }
    return end;
}
