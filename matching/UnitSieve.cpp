#include "UnitSieve.h"

#include <algorithm>

CUnitSieve::CUnitSieve(std::u16string_view units) : m_nUnits(std::min(units.size(), MAX_UNITS))
{
    std::copy_n(units.begin(), m_nUnits, m_units);
#if defined(__SSE2__)
    for (size_t k = 0; k < m_nUnits; ++k)
        m_splat[k] = _mm_set1_epi16(short(m_units[k]));
    // Many units beyond ASCII (a romaji word's first kana and kanji) are first looked for
    // as one range, which most of most names (ASCII) are outside of, with the ASCII units
    // beside it: a few compares in place of one per unit.
    char16_t low = 0xFFFF, high = 0;
    size_t beyond = 0;
    m_nAscii = 0;
    for (size_t k = 0; k < m_nUnits; ++k) {
        if (m_units[k] < 0x80) {
            if (m_nAscii < MAX_ASCII)
                m_ascii[m_nAscii] = m_splat[k];
            ++m_nAscii;
        } else {
            ++beyond;
            low = std::min(low, m_units[k]);
            high = std::max(high, m_units[k]);
        }
    }
    m_bRange = beyond >= 3 && m_nAscii <= MAX_ASCII;
    m_rangeLow = _mm_set1_epi16(short(low));
    m_rangeSpan = _mm_set1_epi16(short(high - low));
#endif
}

#if defined(__SSE2__)
// Eight places: two mask bits for each that holds a unit.
template <size_t N> unsigned CUnitSieve::Mask(const char16_t* at) const
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i any = _mm_cmpeq_epi16(v, m_splat[0]);
    for (size_t k = 1; k < N; ++k)
        any = _mm_or_si128(any, _mm_cmpeq_epi16(v, m_splat[k]));
    return unsigned(_mm_movemask_epi8(any));
}

// Eight places: mask bits for each that holds an ASCII unit or a unit in the range (a
// place the exact mask may still turn down).
template <size_t A> unsigned CUnitSieve::RangeMask(const char16_t* at) const
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // v - low, as unsigned, not past the span: nothing left when the span is taken off.
    const __m128i over = _mm_subs_epu16(_mm_sub_epi16(v, m_rangeLow), m_rangeSpan);
    __m128i any = _mm_cmpeq_epi16(over, _mm_setzero_si128());
    for (size_t k = 0; k < A; ++k)
        any = _mm_or_si128(any, _mm_cmpeq_epi16(v, m_ascii[k]));
    return unsigned(_mm_movemask_epi8(any));
}

// Sixteen places a round with one branch for all, with the number of units known to the
// compiler; then the rest eight at a time, the last eight overlapping the ones before (as
// a short name is mostly tested: no place left to a loop of one at a time).
template <size_t N> const char16_t* CUnitSieve::FindEights(const char16_t* p, const char16_t* end) const
{
    for (; end - p >= 16; p += 16) {
        const unsigned both = Mask<N>(p) | (Mask<N>(p + 8) << 16);
        if (both)
            return p + __builtin_ctz(both) / 2;
    }
    return LastEights<N>(p, end);
}

// The same, sixteen places a round through the range first.
template <size_t N, size_t A> const char16_t* CUnitSieve::FindInRange(const char16_t* p, const char16_t* end) const
{
    for (; end - p >= 16; p += 16) {
        if ((RangeMask<A>(p) | RangeMask<A>(p + 8)) == 0)
            continue;
        const unsigned both = Mask<N>(p) | (Mask<N>(p + 8) << 16);
        if (both)
            return p + __builtin_ctz(both) / 2;
    }
    return LastEights<N>(p, end);
}

// Fewer than sixteen places from p: end when none of eight or more holds a unit; p for
// fewer than eight, left to a loop of one at a time.
template <size_t N> const char16_t* CUnitSieve::LastEights(const char16_t* p, const char16_t* end) const
{
    if (end - p < 8)
        return p;
    if (const unsigned mask = Mask<N>(p))
        return p + __builtin_ctz(mask) / 2;
    if (const unsigned mask = Mask<N>(end - 8))
        return end - 8 + __builtin_ctz(mask) / 2;
    return end;
}

template <size_t N> const char16_t* CUnitSieve::FindBy(const char16_t* p, const char16_t* end) const
{
    if (!m_bRange)
        return FindEights<N>(p, end);
    switch (m_nAscii) {
    case 0:
        return FindInRange<N, 0>(p, end);
    case 1:
        return FindInRange<N, 1>(p, end);
    default:
        return FindInRange<N, 2>(p, end);
    }
}
#endif

const char16_t* CUnitSieve::Find(const char16_t* from, const char16_t* end) const
{
    if (m_nUnits == 0)
        return end;
    const char16_t* p = from;
#if defined(__SSE2__)
    switch (m_nUnits) {
    case 1:
        p = FindEights<1>(p, end);
        break;
    case 2:
        p = FindEights<2>(p, end);
        break;
    case 3:
        p = FindBy<3>(p, end);
        break;
    case 4:
        p = FindBy<4>(p, end);
        break;
    case 5:
        p = FindBy<5>(p, end);
        break;
    case 6:
        p = FindBy<6>(p, end);
        break;
    case 7:
        p = FindBy<7>(p, end);
        break;
    default:
        p = FindBy<8>(p, end);
        break;
    }
    if (end - p >= 8 || p == end)
        return p;  // found, or none in a range of eight or more
#endif
    // A range shorter than eight, or a unit found in the last eight (the loop starts on it).
    for (; p < end; ++p)
        if (IsUnit(*p))
            return p;
    return end;
}
