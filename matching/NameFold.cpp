#include "NameFold.h"

#include "CaseFold.h"
#include "FoldRuns.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
struct VoicedPair {
    char32_t base;
    char32_t mark;
    char32_t joined;
};

#include "NameFoldTable.inc"

constexpr char32_t VOICED = 0x3099;
constexpr char32_t SEMI_VOICED = 0x309A;

bool IsSurrogate(char32_t u) { return (u & 0xF800) == 0xD800; }

void Append(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        out += char16_t(0xD800 + ((c - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}
}  // namespace

char32_t FoldWidth(char32_t c) { return MapByRuns(WIDTH_RUNS, c); }

char32_t FoldKana(char32_t c) { return MapByRuns(KANA_RUNS, c); }

char32_t JoinVoicedMark(char32_t base, char32_t mark)
{
    for (const VoicedPair& p : VOICED_PAIRS) {
        if (p.base == base && p.mark == mark)
            return p.joined;
    }
    return 0;
}

CNameFolder::CNameFolder(bool ignoreCase, bool width, bool kana) : m_bCase(ignoreCase), m_bWidth(width), m_bKana(kana)
{
    // One table per combination, made once (a millisecond or so) and kept: constant data.
    static std::once_flag made[8];
    static char16_t* tables[8];
    const int which = (m_bCase ? 1 : 0) | (m_bWidth ? 2 : 0) | (m_bKana ? 4 : 0);
    std::call_once(made[which], [this, which] {
        auto* units = new char16_t[0x10000];
        for (char32_t u = 0; u < 0x10000; ++u) {
            char32_t c = u;
            if (!IsSurrogate(u)) {
                if (m_bWidth)
                    c = FoldWidth(c);
                c = FoldCaseAndKana(c);
            }
            units[u] = char16_t(c < 0x10000 ? c : u);
        }
        tables[which] = units;
    });
    m_units = tables[which];
}

char32_t CNameFolder::FoldCaseAndKana(char32_t c) const
{
    if (m_bCase)
        c = FoldCase(c);
    if (m_bKana)
        c = FoldKana(c);
    return c;
}

std::u16string CNameFolder::UnitsFoldingTo(char16_t folded) const
{
    if (IsSurrogate(folded))
        return {};
    // A code point beyond the BMP never folds into it (the tables are checked for that), so
    // a BMP unit comes from a BMP unit, through the table, or from a kana joined with a mark.
    std::u16string units(1, folded);
    for (char32_t u = 0; u < 0x10000; ++u)
        if (m_units[u] == folded && u != folded)
            units += char16_t(u);
    if (!m_bWidth)
        return units;  // marks are joined only with width
    std::u16string bases;
    for (const VoicedPair& p : VOICED_PAIRS)
        if (FoldCaseAndKana(p.joined) == folded)
            bases += char16_t(p.base);
    if (bases.empty())
        return units;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (!IsSurrogate(u) && bases.find(char16_t(FoldWidth(u))) != std::u16string::npos &&
            units.find(char16_t(u)) == std::u16string::npos)
            units += char16_t(u);
    }
    return units;
}

size_t CNameFolder::FoldInto(std::u16string_view text, char16_t* o) const
{
    if (FoldUnits(text, o))
        return text.size();
    std::u16string slow;
    FoldSlowly(text, slow);
    std::copy(slow.begin(), slow.end(), o);
    return slow.size();
}

bool CNameFolder::FoldUnits(std::u16string_view text, char16_t* o) const
{
    size_t i = 0;
#if defined(__SSE2__)
    // Eight units at a time while they are ASCII, as most of most names are: width and kana
    // leave ASCII alone, case turns A-Z into a-z.
    const __m128i nonAscii = _mm_set1_epi16(int16_t(0xFF80));
    const __m128i beforeA = _mm_set1_epi16('A' - 1);
    const __m128i afterZ = _mm_set1_epi16('Z' + 1);
    const __m128i toLower = _mm_set1_epi16(m_bCase ? 0x20 : 0);
    while (i + 8 <= text.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128())) == 0xFFFF) {
            const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_add_epi16(v, _mm_and_si128(upper, toLower)));
            i += 8;
            continue;
        }
        // Not all ASCII (a kanji or two among letters, mostly): the ASCII units as above,
        // then the others one by one through the table.
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_add_epi16(v, _mm_and_si128(upper, toLower)));
        // One bit per byte: the low byte of each unit that is not ASCII.
        unsigned others =
            unsigned(~_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), _mm_setzero_si128()))) & 0x5555u;
        while (others) {
            const size_t k = i + size_t(__builtin_ctz(others)) / 2;
            const char16_t t = m_units[text[k]];
            if (char16_t(t - VOICED) < 2 || IsSurrogate(t))
                return false;
            o[k] = t;
            others &= others - 1;
        }
        i += 8;
    }
#endif
    for (; i < text.size(); ++i) {
        const char16_t t = m_units[text[i]];
        // A mark may join the unit before it, a surrogate may be half of a pair that folds:
        // both are rare, and left to the slow loop.
        if (char16_t(t - VOICED) < 2 || IsSurrogate(t))
            return false;
        o[i] = t;
    }
    return true;
}

void CNameFolder::FoldSlowly(std::u16string_view text, std::u16string& out) const
{
    out.clear();
    char32_t joinable = 0;  // the last unit written, before case and kana, when a mark may join it
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
        else if (IsSurrogate(c)) {
            out += char16_t(c);  // a lone surrogate stays
            joinable = 0;
            continue;
        }
        if (m_bWidth) {
            c = FoldWidth(c);
            if ((c == VOICED || c == SEMI_VOICED) && joinable) {
                if (const char32_t joined = JoinVoicedMark(joinable, c)) {
                    out.back() = char16_t(FoldCaseAndKana(joined));
                    joinable = 0;
                    continue;
                }
            }
        }
        joinable = c < 0x10000 ? c : 0;
        Append(out, FoldCaseAndKana(c));
    }
}
