#include "LiteralScan.h"
#include "MatchOptions.h"
#include "NameMatcher.h"
#include "PackedNameSearch.h"
#include "RandomText.h"
#include "WildcardMatch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
const std::atomic<bool> notCancelled{false};

// A run of name blocks as a folder's packed file names: [length][long name][0].
std::u16string Blocks(const std::vector<std::u16string>& names)
{
    std::u16string run;
    for (const std::u16string& name : names) {
        run += char16_t(name.size());
        run += name;
        run += char16_t(0);
    }
    return run;
}

// The numbers of the names that pattern matches when each is tested alone: what a search
// over their run must find.
std::vector<uint32_t> EachNamesHits(const std::vector<std::u16string>& names, const CNamePattern& pattern)
{
    std::vector<uint32_t> hits;
    for (uint32_t i = 0; i < names.size(); ++i)
        if (pattern.Matches(names[i]))
            hits.push_back(i);
    return hits;
}
}  // namespace

// Any length against any place, around the eight and sixteen places done at a time, found
// in a run and tested as one name.
TEST(Literal, FindsWhatAPlainSearchFinds)
{
    std::mt19937 rng(9);
    for (int i = 0; i < 100000; ++i) {
        const std::u16string hay = RandomText(rng, u"ab\xDC80", 40);
        std::u16string literal = RandomText(rng, u"ab\xDC80", 5);
        if (literal.empty())
            literal = u"a";
        const char16_t* end = hay.data() + hay.size();
        const size_t expected = std::u16string_view(hay).find(literal);
        const CLiteral prepared(literal);
        const char16_t* found = prepared.Find(hay.data(), end);
        ASSERT_EQ(found == end ? std::u16string_view::npos : size_t(found - hay.data()), expected) << "case " << i;
        ASSERT_EQ(prepared.In(hay), expected != std::u16string_view::npos) << "case " << i;
    }
}

// The scan of a run goes by slices; a hit must be found wherever it falls against a
// slice's end, and only once.
TEST(FindPackedMatches, HitsAcrossTheScansSlicesAreFoundOnce)
{
    const std::vector<std::u16string> literals{u"a", u"ab", u"abc"};
    for (const std::u16string& literal : literals) {
        const CNamePattern pattern(u"*" + literal + u"*");
        for (size_t lead = 0; lead < 40; ++lead) {
            // Names of 60 units, one of them holding the literal somewhere near unit 64 Ki
            // of the run.
            std::vector<std::u16string> names(1200, std::u16string(60, u'x'));
            const size_t target = 65536 / 62;
            names[target].replace(lead % (60 - literal.size()), literal.size(), literal);
            names[target + 1].replace(lead % (60 - literal.size()), literal.size(), literal);
            const std::u16string run = Blocks(names);
            std::vector<uint32_t> hits;
            ASSERT_TRUE(FindPackedMatches(run, pattern, notCancelled, hits));
            EXPECT_EQ(hits, (std::vector<uint32_t>{uint32_t(target), uint32_t(target + 1)}))
                << "literal of " << literal.size() << ", placed at " << lead;
        }
    }
}

TEST(FindPackedMatches, AnswersLikeTheNameByNameTest)
{
    std::mt19937 rng(13);
    // Units 1-3 are also the lengths stored between names; a hit must lie inside one name.
    const std::u16string alphabet = u"ab\u0001\u0002\u0003";
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::u16string> names(1 + rng() % 20);
        for (std::u16string& name : names)
            name = RandomText(rng, alphabet, 5);
        const std::u16string pattern = u"*" + RandomText(rng, alphabet, 3) + (rng() % 4 ? u"*" : u"?*");
        const CNamePattern prepared(pattern);
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < names.size(); ++i)
            if (MatchName(pattern, names[i]))
                expected.push_back(i);
        std::vector<uint32_t> hits;
        ASSERT_TRUE(FindPackedMatches(Blocks(names), prepared, notCancelled, hits));
        ASSERT_EQ(hits, expected) << "round " << round;
    }
}

TEST(FindPackedMatches, AStopRequestEndsTheScan)
{
    const std::u16string run = Blocks(std::vector<std::u16string>(5000, u"abc"));
    const std::atomic<bool> cancelled{true};
    for (const char16_t* pattern : {u"*b*", u"*a?c*"}) {
        std::vector<uint32_t> hits;
        EXPECT_FALSE(FindPackedMatches(run, CNamePattern(pattern), cancelled, hits));
        EXPECT_TRUE(hits.empty());
    }
}

// With the matching options, the run of names is folded before it is searched; the hits
// must be those of testing each name on its own. The names are random over letters that
// fold (A, Ａ, ｶ, voiced marks, surrogates) and of lengths whose length unit itself folds
// (65 is "A", 0x3000 no), so a length read from the folded copy would go astray.
TEST(FindPackedMatches, FoldedRunsFindWhatEachNameFinds)
{
    std::mt19937 rng(15);
    // Runs without voiced marks and surrogates are folded in place, the others name by name.
    const std::u16string letterSets[] = {u"aAＡｶﾞﾟカガ\xD801\xDC00\xDC80x", u"aAＡｶカガx"};
    const char16_t* texts[] = {u"a", u"ａ", u"ガ", u"ｶﾞ", u"a*x", u"ｶ?", u"\xD801\xDC28"};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::u16string> names;
        const int count = 1 + int(rng() % 40);
        const std::u16string& letters = letterSets[round % 2];
        for (int i = 0; i < count; ++i) {
            std::u16string name = RandomText(rng, letters, 8);
            if (rng() % 4 == 0)
                name.resize(65 + rng() % 3, u'x');
            names.push_back(name);
        }
        const std::u16string run = Blocks(names);
        for (const char16_t* text : texts) {
            CMatchOptions options;
            options.m_bIgnoreCase = rng() % 2;
            options.m_bWidth = rng() % 2;
            options.m_bKana = rng() % 2;
            if (!options.Any())
                options.m_bIgnoreCase = true;
            const CPreparedPattern prepared = PrepareSearchPattern(text, options);
            ASSERT_TRUE(prepared.m_pattern);
            std::vector<uint32_t> hits;
            ASSERT_TRUE(FindPackedMatches(run, *prepared.m_pattern, notCancelled, hits));
            ASSERT_EQ(hits, EachNamesHits(names, *prepared.m_pattern)) << "round " << round;
        }
    }
}

// A romaji search goes over the whole run at once and confirms the names it points at;
// the hits must be those of testing each name, also where names straddle the slices the
// run is searched in and where a block's short name (never tested) holds a match.
TEST(FindPackedMatches, RomajiRunsFindWhatEachNameFinds)
{
    std::mt19937 rng(5);
    const std::u16string pieces[] = {u"しゃし", u"ん", u"写", u"真", u"シャシン", u"ｼｬｼﾝ", u"shash", u"in", u"x"};
    for (int round = 0; round < 40; ++round) {
        std::vector<std::u16string> names;
        const int count = round % 4 == 0 ? 3000 : 1 + int(rng() % 30);  // some runs over 64 Ki units
        for (int i = 0; i < count; ++i) {
            std::u16string name;
            for (int k = int(rng() % 4); k >= 0; --k)
                name += pieces[rng() % std::size(pieces)];
            if (count > 100)
                name.resize(30, u'x');
            names.push_back(name);
        }
        std::u16string run;
        for (const std::u16string& name : names) {
            const std::u16string shortName = rng() % 3 == 0 ? u"shashin" : u"";
            run += char16_t(name.size()) + name + char16_t(shortName.size()) + shortName;
        }
        CMatchOptions options;
        options.m_bRomaji = true;
        options.m_bWidth = round % 2;
        const CPreparedPattern prepared = PrepareSearchPattern(u"shashin", options);
        ASSERT_TRUE(prepared.m_pattern);
        std::vector<uint32_t> hits;
        ASSERT_TRUE(FindPackedMatches(run, *prepared.m_pattern, notCancelled, hits));
        ASSERT_EQ(hits, EachNamesHits(names, *prepared.m_pattern)) << "round " << round;
    }
}
