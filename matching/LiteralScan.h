#pragma once
// Finding a run of UTF-16 units in names: the search's "*text*" patterns, tested over whole
// runs of names at once (Find) or one short name at a time (In).
//
// Both test eight places at a time where SSE2 is there: a place is a candidate only when
// the literal's first and its last unit are where they belong, which rules out nearly
// every place at the cost of two compares; the rest of a candidate is then compared in
// full. Neither reads a unit outside the range it is given.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CLiteral {
public:
    // An empty literal is found at the start of any range.
    explicit CLiteral(std::u16string_view text = {});

    std::u16string_view Text() const { return m_strText; }

    // The first place in [from, end) where the literal starts and fits wholly before end;
    // end when there is none. For long runs: the loop goes sixteen places a round.
    const char16_t* Find(const char16_t* from, const char16_t* end) const;

    // Whether name holds the literal. Inline and without a call for the names of a few
    // dozen units that a search tests hundreds of thousands of, one by one.
    bool In(std::u16string_view name) const
    {
        const size_t k = m_strText.size();
        if (name.size() < k)
            return false;
        if (k == 0)
            return true;
        const char16_t* const last = name.data() + (name.size() - k);  // the last place it can start
#if defined(__SSE2__)
        if (last - name.data() >= 7)
            return FindByEights(name.data(), last - 7) != nullptr;
#endif
        return FindOneByOne(name.data(), last) != nullptr;
    }

private:
    bool RestMatches(const char16_t* at) const
    {
        return std::memcmp(at, m_strText.data(), m_strText.size() * sizeof(char16_t)) == 0;
    }
    // The first place from p up to and with last that holds the literal, or null.
    const char16_t* FindOneByOne(const char16_t* p, const char16_t* last) const
    {
        for (; p <= last; ++p) {
            if (p[0] == m_strText.front() && p[m_strText.size() - 1] == m_strText.back() && RestMatches(p))
                return p;
        }
        return nullptr;
    }
#if defined(__SSE2__)
    // The same, eight places at a time from p up to and with the eight from lastEight (not
    // before p). The last eight are tested from where they end, overlapping the ones
    // before: no place is left to a loop of one at a time.
    const char16_t* FindByEights(const char16_t* p, const char16_t* lastEight) const
    {
        for (;; p += 8) {
            if (p > lastEight)
                p = lastEight;
            if (const unsigned mask = CandidateMask(p))
                if (const char16_t* at = FirstConfirmed(p, mask))
                    return at;
            if (p == lastEight)
                return nullptr;
        }
    }
    // Two mask bits for each of the eight places from p at which the first and last units
    // are in place.
    unsigned CandidateMask(const char16_t* p) const
    {
        const __m128i atFirst = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), m_firstUnit);
        const __m128i atLast =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m_strText.size() - 1)), m_lastUnit);
        return unsigned(_mm_movemask_epi8(_mm_and_si128(atFirst, atLast)));
    }
    // The first candidate in mask (from p) whose whole literal is there, or null.
    const char16_t* FirstConfirmed(const char16_t* p, unsigned mask) const
    {
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (RestMatches(p + bit / 2))
                return p + bit / 2;
            mask &= ~(3u << bit);  // two mask bits per place
        }
        return nullptr;
    }

    __m128i m_firstUnit;
    __m128i m_lastUnit;
#endif
    std::u16string m_strText;
};
