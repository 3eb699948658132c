/*
 * Holds MatchName and the prepared CNamePattern to one wildcard rule. Random patterns and names go
 * to a plain recursive matcher as well, and the answers must agree. Fixed cases then pin the edges
 * for MatchName, and a timed run with many stars checks what the recursive matcher is too slow
 * for.
 */
#include "WildcardMatch.h"

#include "RandomText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

namespace {
// The wildcard rule's reference procedure, step by step:
// exponential for many stars, used here only on short inputs.
bool ReferenceMatch(std::u16string_view p, std::u16string_view n)
{
    while (!n.empty()) {
        if (p.empty())
            return false;
        if (p[0] == u'*') {
            if (p.size() == 1)
                return true;
            // The star takes one unit and stays, or takes nothing and goes. For "*a" on "ba", the
            // first choice leaves "*a" on "a", where dropping the star matches.
            return ReferenceMatch(p, n.substr(1)) || ReferenceMatch(p.substr(1), n);
        }
        if (p[0] == u'?' || p[0] == n[0]) {
            p.remove_prefix(1);
            n.remove_prefix(1);
            continue;
        }
        return false;
    }
    // With the name used up, only stars can still match: "a**" fits "a", but "a?" does not.
    while (!p.empty() && p[0] == u'*')
        p.remove_prefix(1);
    return p.empty();
}
}  // namespace

TEST(MatchName, AgreesWithTheReferenceProcedureOnRandomInputs)
{
    std::mt19937 rng(7);
    const std::u16string patternAlphabet = u"ab*?\xDC80";
    // "A" is in names only, so a matcher that ignored case would disagree here. The lone surrogate
    // must compare like an ordinary unit.
    const std::u16string nameAlphabet = u"abA\xDC80";
    for (int i = 0; i < 200000; ++i) {
        const std::u16string p = RandomText(rng, patternAlphabet, 7);
        const std::u16string n = RandomText(rng, nameAlphabet, 8);
        ASSERT_EQ(MatchName(p, n), ReferenceMatch(p, n)) << "pattern and name differ in result, case " << i;
        ASSERT_EQ(CNamePattern(p).Matches(n), ReferenceMatch(p, n)) << "prepared pattern, case " << i;
    }
}

TEST(MatchName, AgreesWithTheReferenceOnSubstringPatterns)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 100000; ++i) {
        const std::u16string p = u"*" + RandomText(rng, u"ab", 4) + u"*";
        const std::u16string n = RandomText(rng, u"abc", 10);
        ASSERT_EQ(CNamePattern(p).Matches(n), ReferenceMatch(p, n)) << i;
    }
}

TEST(MatchName, ReferenceCases)
{
    EXPECT_TRUE(MatchName(u"*abc*", u"xabcx.txt"));
    EXPECT_TRUE(MatchName(u"*abc*", u"abc"));
    EXPECT_FALSE(MatchName(u"*abc*", u"ABC.txt"));
    EXPECT_TRUE(MatchName(u"*a?c*", u"abc"));
    EXPECT_TRUE(MatchName(u"*a?c*", u"zzaxc.doc"));
    EXPECT_FALSE(MatchName(u"*a?c*", u"ac"));
    EXPECT_TRUE(MatchName(u"*.txt*", u"a.txt"));
    EXPECT_TRUE(MatchName(u"*.txt*", u"a.txt.bak"));
    EXPECT_TRUE(MatchName(u"*", u""));
    EXPECT_TRUE(MatchName(u"**", u""));
    EXPECT_FALSE(MatchName(u"*a*", u""));
    EXPECT_FALSE(MatchName(u"", u"a"));
    EXPECT_TRUE(MatchName(u"", u""));
    // "?" takes one code unit: half of a surrogate pair.
    EXPECT_TRUE(MatchName(u"??", u"\U0001F600"));
    EXPECT_FALSE(MatchName(u"?", u"\U0001F600"));
}

TEST(MatchName, ManyStarsStayFast)
{
    // The reference procedure takes exponential time here.
    std::u16string pattern;
    for (int i = 0; i < 120; ++i)
        pattern += u"*a";
    pattern += u"*b";
    // The 120 starred "a"s can be spread over 259 units in a vast number of ways, and all fail for
    // want of a "b".
    const std::u16string name(259, u'a');
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(MatchName(pattern, name));
        EXPECT_FALSE(CNamePattern(pattern).Matches(name));
    }
    // With a "b" at the end the same pattern matches, so a quick refusal alone cannot pass.
    EXPECT_TRUE(MatchName(pattern, name + u"b"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
}
