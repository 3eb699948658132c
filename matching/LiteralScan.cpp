#include "LiteralScan.h"

CLiteral::CLiteral(std::u16string_view text) : m_strText(text)
{
#if defined(__SSE2__)
    m_firstUnit = _mm_set1_epi16(short(text.empty() ? 0 : text.front()));
    m_lastUnit = _mm_set1_epi16(short(text.empty() ? 0 : text.back()));
#endif
}

const char16_t* CLiteral::Find(const char16_t* from, const char16_t* end) const
{
    const size_t k = m_strText.size();
    if (k == 0)
        return from;
    if (end - from < std::ptrdiff_t(k))
        return end;
    const char16_t* p = from;
    const char16_t* const last = end - k;  // the last place the literal can start
#if defined(__SSE2__)
    // Sixteen places a round with one branch for all of them, then the rest eight at a
    // time, the last eight overlapping the ones before. (Thirty-two a round with AVX2
    // measured no faster: here the scan waits for memory, not for these compares.)
    for (; last - p >= 15; p += 16) {
        const unsigned low = CandidateMask(p);
        const unsigned high = CandidateMask(p + 8);
        if ((low | high) == 0)
            continue;
        if (const char16_t* at = FirstConfirmed(p, low))
            return at;
        if (const char16_t* at = FirstConfirmed(p + 8, high))
            return at;
    }
    if (p <= last && last - from >= 7) {
        const char16_t* at = FindByEights(p, last - 7);
        return at ? at : end;
    }
#endif
    const char16_t* at = FindOneByOne(p, last);
    return at ? at : end;
}
