// The quick look the matching options take before folding or matching a name (CUnitSieve):
// it may pass a name that then fails, never turn down one that matches. Each test here sets
// a sieved search against the same search without a sieve.
#include "CaseFold.h"
#include "MatchOptionsOf.h"
#include "NameFold.h"
#include "NameMatcher.h"
#include "NameRegex.h"
#include "PackedNameSearch.h"
#include "RomajiQuery.h"
#include "UnitSieve.h"
#include "WildcardMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {
const std::atomic<bool> notCancelled{false};

// The search without any sieve: the name folded, then the wildcard rule or PCRE2 itself.
bool Unsieved(std::u16string_view text, const CMatchOptions& o, std::u16string_view name)
{
    if (!o.m_bRegex && !o.m_bRomaji) {
        const CNameFolder folder(o.m_bIgnoreCase, o.m_bWidth, o.m_bKana);
        return MatchName(folder.Fold(MakeSearchPattern(text)), folder.Fold(name));
    }
    const CNameFolder folder(false, o.m_bWidth, o.m_bKana);
    std::u16string regex = o.m_bRomaji ? RomajiToRegex(text).m_strRegex : std::u16string(text);
    if (o.m_bWidth || o.m_bKana)
        regex = FoldRegexCharacters(regex, folder);
    const CNameRegex::CBuild build = CNameRegex::Compile(regex, o.m_bIgnoreCase);
    return build.m_pRegex && build.m_pRegex->Search(folder.Fold(name));
}
}  // namespace

// Around the eight and sixteen places looked at a time: the first unit found, wherever it
// lies in ranges of every length up to 40, and nothing read outside the range. The second
// sieve first looks for its units beyond ASCII as one range, which its filler lies in.
TEST(UnitSieve, FindsTheFirstUnitAtAnyPlace)
{
    struct Case {
        std::u16string_view units;
        char16_t filler;  // no unit
    } cases[] = {
        {u"q\xFF51\u304C", u'Q'},
        {u"s\u5199\u6368\u30B7\u3057\uFF53", u'\u4000'},
        {u"s\u5199\u6368\u30B7\u3057\uFF53", u'S'},
    };
    for (const Case& c : cases) {
        const CUnitSieve sieve(c.units);
        for (size_t length = 0; length <= 40; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                for (const char16_t unit : c.units) {
                    // The range is a heap block of its own, so a read past it is caught by ASan.
                    std::vector<char16_t> text(length, c.filler);
                    if (at < length)
                        text[at] = unit;
                    if (at + 1 < length)
                        text[at + 1] = c.units[0];  // a later one is not the first
                    const char16_t* found = sieve.Find(text.data(), text.data() + length);
                    EXPECT_EQ(found - text.data(), ptrdiff_t(at)) << "case " << (&c - cases) << " length " << length;
                }
            }
        }
    }
}

// The units listed for a folded unit must hold every unit and every kana-and-mark pair
// whose folding gives it; the tables must not fold a code point beyond the BMP into it.
TEST(UnitSieve, EveryUnitThatFoldsIntoAUnitIsListed)
{
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c)
        ASSERT_GE(FoldKana(FoldCase(FoldWidth(c))), 0x10000u) << std::hex << unsigned(c);
    const std::u16string_view folded = u"aksq0_\u304C\u3071\u30AC\u03C3\u00E5";
    const std::u16string_view marks = u"\u3099\u309A\uFF9E\uFF9F";
    for (const auto& [ignoreCase, width, kana] : {std::tuple{true, true, true},
                                                  {true, false, false},
                                                  {false, true, false},
                                                  {false, false, true},
                                                  {false, true, true}}) {
        const CNameFolder folder(ignoreCase, width, kana);
        std::vector<std::u16string> listed;
        for (const char16_t u : folded)
            listed.push_back(folder.UnitsFoldingTo(u));
        for (char32_t x = 0; x < 0x10000; ++x) {
            if (x >= 0xD800 && x <= 0xDFFF)
                continue;
            for (size_t m = 0; m <= marks.size(); ++m) {
                std::u16string text(1, char16_t(x));
                if (m < marks.size())
                    text += marks[m];
                const std::u16string out = folder.Fold(text);
                for (size_t k = 0; k < folded.size(); ++k) {
                    if (out.find(folded[k]) == std::u16string::npos)
                        continue;
                    ASSERT_TRUE(listed[k].find(char16_t(x)) != std::u16string::npos ||
                                (m < marks.size() && listed[k].find(marks[m]) != std::u16string::npos))
                        << "U+" << std::hex << unsigned(x) << " folds into U+" << unsigned(folded[k]);
                }
            }
        }
    }
}

// Names that match only through a fold into the sieve's unit, or where the unit sits where
// no name is (a length, a short name): the name on its own and in a packed run both answer
// as the search without a sieve does.
TEST(UnitSieve, SievedSearchesFindWhatUnsievedOnesFind)
{
    const CMatchOptions all = Options(true, true, true);
    const CMatchOptions regex = Options(false, false, false, false, true);
    struct Case {
        std::u16string_view text;
        CMatchOptions options;
        std::u16string_view name;
        bool hit;  // as the search without a sieve answers
    } cases[] = {
        {u"sk", all, u"\u017F\u212A.txt", true},                       // ſ folds into s, the Kelvin sign into k
        {u"SK", all, u"ＳＫ", true},                                   // full width
        {u"ｶﾞ", all, u"ガイド", true},                                 // a half-width kana and its voiced mark
        {u"が", all, u"ｶﾞｲﾄﾞ", true},                                  // ... joined into the unit looked for
        {u"が", Options(false, true, true), u"カ\u3099タログ", true},  // a combining mark
        {u"ぱ", all, u"ﾊﾟｿｺﾝ", true},
        {u"a\U00010428", all, u"A\U00010400", true},           // a surrogate pair folds: the sieve takes "a"
        {u"\U00010428", all, u"x\U00010400", true},            // only pairs: no sieve at all
        {u"Å", Options(true, false, false), u"\u212B", true},  // the Angstrom sign into å
        {u"Σ", Options(true, false, false), u"ς", true},
        {u"k?x", all, u"Ｋ1Ｘ", true},  // wildcards are not units
        {u"q*", all, u"Q", true},
        {u"qqqq", all, u"qqq", false},
        // Regular expressions: PCRE2's required units, unless case may be ignored.
        {u"q\\d+x", regex, u"file_q12x.dat", true},
        {u"q\\d+x", regex, u"file_Q12x.dat", false},
        {u"(?i)q\\d+x", regex, u"file_Q12X.dat", true},
        {u"a(?i:q)", regex, u"aQ", true},
        {u"q\\d+x", Options(true, false, false, false, true), u"Q1X", true},
        {u"ガ\\d", Options(false, true, false, false, true), u"ｶﾞ1", true},
        {u"\U00010400\\d", regex,
         u"\U00010400"
         u"7",
         true},
        // Words and classes: the units a match may start with.
        {u"(?:写真|シャシ[ンノ]|shashin)", regex, u"xシャシノ", true},
        {u"(?:ab|c)d", regex, u"xcd", true},
        {u"[\\-x]y", regex, u"a-y", true},
        {u"\\x41b", regex, u"zAb", true},
        {u"(?:ab|c)?(?:v|w)", regex, u"w", true},  // the group may be missing: no sieve
        {u"_0", regex, u"a_0b", true},             // one word: found as plain text
        {u"_0", regex, u"a_1b", false},
        {u"ガ", Options(false, true, false, false, true), u"xｶﾞ", true},  // ... in folded names
        {u"\\.(?:jpg|png)", regex, u"a.png", true},                       // words searched across a run
        {u"shashin", Options(false, false, false, true), u"旅行_写真.jpg", true},
        {u"shashin", Options(false, false, false, true), u"xシャシノ", true},  // a class's later member
        {u"shashin", Options(false, true, true, true), u"ｼｬｼﾝ.jpg", true},
        {u"shashin", Options(true, false, false, true), u"SHASHIN", true},
    };
    // A name of 113 units has the length unit "q": found by the sieve, but no name.
    const std::u16string longName(113, u'x');
    for (const Case& c : cases) {
        const bool expected = Unsieved(c.text, c.options, c.name);
        ASSERT_EQ(expected, c.hit) << "case " << (&c - cases);
        const CPreparedPattern prepared = PrepareSearchPattern(c.text, c.options);
        ASSERT_TRUE(prepared.m_pattern) << "case " << (&c - cases);
        EXPECT_EQ(prepared.m_pattern->Matches(c.name), expected) << "case " << (&c - cases);
        std::u16string run;
        const std::u16string names[] = {longName, u"plain.dat", std::u16string(c.name), longName};
        for (const std::u16string& name : names)
            run += char16_t(name.size()) + name + u"\x01q";  // a short name "q" after each
        std::vector<uint32_t> hits;
        ASSERT_TRUE(FindPackedMatches(run, *prepared.m_pattern, notCancelled, hits));
        EXPECT_EQ(hits, expected ? std::vector<uint32_t>{2} : std::vector<uint32_t>{}) << "case " << (&c - cases);
    }
}
