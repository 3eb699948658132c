#pragma once
// A quick first look at names before the matching options' costly test: a few UTF-16 units
// of which every name the test can match holds at least one, as the name is stored (before
// any folding). A name, or a whole run of packed names, without any of them is passed over
// unfolded and unmatched. What the units are is up to the test that makes the sieve (a
// required unit of its pattern and every unit that folds into it); the sieve only finds them.
//
// Sixteen places at a time where SSE2 is there (many units beyond ASCII first as one range);
// never reads outside the range it is given.

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CUnitSieve {
public:
    static constexpr size_t MAX_UNITS = 8;

    // One to MAX_UNITS units (more are dropped, so a caller must not ask for more; with none
    // the sieve would pass nothing).
    explicit CUnitSieve(std::u16string_view units);

    // The first place in [from, end) that holds one of the units; end when none does.
    const char16_t* Find(const char16_t* from, const char16_t* end) const;
    bool In(std::u16string_view name) const
    {
        const char16_t* end = name.data() + name.size();
        return Find(name.data(), end) != end;
    }

    std::u16string_view Units() const { return {m_units, m_nUnits}; }

private:
    bool IsUnit(char16_t u) const
    {
        for (size_t k = 0; k < m_nUnits; ++k)
            if (m_units[k] == u)
                return true;
        return false;
    }

#if defined(__SSE2__)
    static constexpr size_t MAX_ASCII = 2;  // beside a range
    template <size_t N> unsigned Mask(const char16_t* at) const;
    template <size_t A> unsigned RangeMask(const char16_t* at) const;
    // Where the first unit lies from p: end when none does in a range of eight or more;
    // for a shorter range, p, left to a loop of one at a time.
    template <size_t N> const char16_t* FindBy(const char16_t* p, const char16_t* end) const;
    template <size_t N> const char16_t* FindEights(const char16_t* p, const char16_t* end) const;
    template <size_t N, size_t A> const char16_t* FindInRange(const char16_t* p, const char16_t* end) const;
    template <size_t N> const char16_t* LastEights(const char16_t* p, const char16_t* end) const;
#endif

    char16_t m_units[MAX_UNITS] = {};
    size_t m_nUnits = 0;
#if defined(__SSE2__)
    __m128i m_splat[MAX_UNITS];
    bool m_bRange = false;  // the units beyond ASCII first looked for as one range
    size_t m_nAscii = 0;
    __m128i m_ascii[MAX_ASCII];
    __m128i m_rangeLow;
    __m128i m_rangeSpan;
#endif
};
