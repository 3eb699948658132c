#include "UnitSieve.h"

#include <algorithm>

CUnitSieve::CUnitSieve(std::u16string_view units) : m_nUnits(std::min(units.size(), MAX_UNITS))
{
    std::copy_n(units.begin(), m_nUnits, m_units);
#if defined(__SSE2__)
    for (size_t k = 0; k < m_nUnits; ++k)
        m_splat[k] = _mm_set1_epi16(short(m_units[k]));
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
    if (end - p >= 8) {
        if (const unsigned mask = Mask<N>(p))
            return p + __builtin_ctz(mask) / 2;
        if (const unsigned mask = Mask<N>(end - 8))
            return end - 8 + __builtin_ctz(mask) / 2;
        return end;
    }
    return p;
}
#endif

const char16_t* CUnitSieve::Find(const char16_t* from, const char16_t* end) const
{
    if (m_nUnits == 0)
        return end;
    const char16_t* p = from;
#if defined(__SSE2__)
    switch (m_nUnits) {
    case 1: p = FindEights<1>(p, end); break;
    case 2: p = FindEights<2>(p, end); break;
    case 3: p = FindEights<3>(p, end); break;
    case 4: p = FindEights<4>(p, end); break;
    case 5: p = FindEights<5>(p, end); break;
    case 6: p = FindEights<6>(p, end); break;
    case 7: p = FindEights<7>(p, end); break;
    default: p = FindEights<8>(p, end); break;
    }
    if (end - p >= 8 || p == end)
        return p;  // found, or none in a range of eight or more
#endif
    // A range shorter than eight, or a unit found in the last round (the loop starts on it).
    for (; p < end; ++p)
        if (IsUnit(*p))
            return p;
    return end;
}
