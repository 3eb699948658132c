// The matching options: folding (case, width, kana) with real Japanese names, the patterns
// made from text and options (wildcards, regular expressions), and romaji against the
// dictionary the set-up builds.
#include "MatchOptionsOf.h"
#include "NameFold.h"
#include "NameMatcher.h"
#include "NameRegex.h"
#include "RomajiQuery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {
struct Fold {
    bool ignoreCase, width, kana;
};
constexpr Fold CASE{true, false, false};
constexpr Fold WIDTH{false, true, false};
constexpr Fold KANA{false, false, true};
constexpr Fold ALL{true, true, true};
constexpr Fold NONE{false, false, false};

bool FoldAlike(Fold f, std::u16string_view a, std::u16string_view b)
{
    const CNameFolder folder(f.ignoreCase, f.width, f.kana);
    return folder.Fold(a) == folder.Fold(b);
}

bool HaveDictionary()
{
    struct stat st {};
    return ::stat(MigemoDictionaryPath().c_str(), &st) == 0 && st.st_size > 0;
}
}  // namespace

TEST(NameFold, TableOfNames)
{
    struct Case {
        Fold fold;
        std::u16string_view a, b;
        bool alike;
    } cases[] = {
        // Width: half-width katakana with voiced marks are two units each, full-width one.
        {WIDTH, u"ｶﾞｷﾞｸﾞ.txt", u"ガギグ.txt", true},
        {WIDTH, u"ﾊﾟｽﾎﾟｰﾄ.pdf", u"パスポート.pdf", true},
        {WIDTH, u"ﾊﾞｯｸｱｯﾌﾟ", u"ハックアップ", false},  // the mark counts
        {WIDTH, u"ｳﾞｧｲｵﾘﾝ", u"ヴァイオリン", true},
        {WIDTH, u"ﾜﾞ", u"ヷ", true},
        {WIDTH, u"カ\u3099タログ", u"ガタログ", true},  // a decomposed name, as some systems store it
        {WIDTH, u"ＡＢＣ　１２３.txt", u"ABC 123.txt", true},
        {WIDTH, u"（仮）議事録", u"(仮)議事録", true},
        {WIDTH, u"ＡＢＣ", u"abc", false},
        {NONE, u"ｶﾞｷﾞｸﾞ", u"ガギグ", false},
        // Case: simple folding of every script, not only A-Z.
        {CASE, u"ΣΟΦΙΑ.doc", u"σοφια.doc", true},
        {CASE, u"ΟΔΥΣΣΕΥΣ", u"οδυσσευς", true},  // final sigma
        {CASE, u"Москва", u"МОСКВА", true},
        {CASE, u"STRAẞE", u"straße", true},
        {CASE, u"STRASSE", u"straße", false},  // "ss" would be full folding
        {CASE, u"\U00010400.txt", u"\U00010428.TXT", true},
        {CASE, u"ＡＢＣ", u"ａｂｃ", true},
        {CASE, u"ＡＢＣ", u"ABC", false},
        // Kana.
        {KANA, u"カタカナ", u"かたかな", true},
        {KANA, u"ヴィラ", u"ゔぃら", true},
        {KANA, u"ヶ月", u"ゖ月", true},
        {KANA, u"ｶﾀｶﾅ", u"かたかな", false},  // half-width needs the width option too
        {KANA, u"写真", u"写眞", false},
        // All three.
        {ALL, u"ｼｬｼﾝ", u"しゃしん", true},
        {ALL, u"ﾃﾞｰﾀ.CSV", u"でーた.csv", true},
        {ALL, u"ｶﾞｲﾄﾞＢＯＯＫ", u"がいどbook", true},
        // Escaped name bytes stay as they are.
        {ALL, u"caf\xDCE9", u"CAF\xDCE9", true},
        {ALL, u"\xDCC9", u"\xDCE9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldAlike(c.fold, c.a, c.b), c.alike) << "case " << (&c - cases);
    }
}

TEST(NameFold, VoicedMarksJoinIntoOneUnit)
{
    const CNameFolder width(false, true, false);
    EXPECT_EQ(width.Fold(u"ｶﾞｷﾞｸﾞ"), u"ガギグ");
    EXPECT_EQ(width.Fold(u"ﾊﾟ"), u"パ");
    EXPECT_EQ(width.Fold(u"ｱﾞ"), u"ア\u3099");  // no such kana: the mark stays
    EXPECT_EQ(width.Fold(u"ﾞｶ"), u"\u3099カ");  // a mark with nothing before it
    const CNameFolder all(true, true, true);
    EXPECT_EQ(all.Fold(u"ﾊﾟｿｺﾝ"), u"ぱそこん");
    EXPECT_EQ(all.Fold(u"ヷ"), u"ヷ");  // no hiragana twin
}

TEST(PrepareSearchPattern, TableOfMatches)
{
    const CMatchOptions off;
    const CMatchOptions regex = Options(false, false, false, false, true);
    struct Case {
        std::u16string_view text;
        CMatchOptions options;
        std::u16string_view name;
        bool hit;
    } cases[] = {
        {u"abc", off, u"ABC.txt", false},  // today's rule: case counts
        {u"abc", Options(true, false, false), u"xABCx.txt", true},
        {u"ﾃﾞｰﾀ", Options(false, true, false), u"月次データ.xlsx", true},
        {u"データ", Options(false, true, false), u"ﾃﾞｰﾀ.xlsx", true},
        {u"でーた", Options(false, false, true), u"データ.xlsx", true},
        {u"でーた", Options(false, true, true), u"ﾃﾞｰﾀ.xlsx", true},
        {u"ﾃﾞｰﾀ*.csv", Options(true, true, false), u"データ2024.CSV", true},  // wildcards still work
        {u"ﾃﾞ?ﾀ", Options(false, true, false), u"データ", true},              // "?" is one kana, however typed
        {u"ﾃﾞｰﾀ", Options(false, true, false), u"テータ", false},
        // Regular expressions: found anywhere; anchors, classes and escapes as PCRE2 has them.
        {u"^IMG_\\d{4}\\.jpg$", regex, u"IMG_0042.jpg", true},
        {u"^IMG_\\d{4}\\.jpg$", regex, u"xIMG_0042.jpg", false},
        {u"img_\\d+", Options(true, false, false, false, true), u"IMG_7.JPG", true},
        {u"σοφια", Options(true, false, false, false, true), u"ΣΟΦΙΑ", true},
        {u"ｼｬｼﾝ\\d", Options(false, true, false, false, true), u"シャシン1.jpg", true},
        {u"（\\d）", Options(false, true, false, false, true), u"議事録(3).doc", true},  // folded "(" is no group
        {u"^[ァ-ヶ]+$", Options(false, false, true, false, true), u"かたかな", true},
        {u"^[ァ-ヶ]+$", Options(false, true, true, false, true), u"ｶﾀｶﾅ", true},
        {u"^[ｦ-ﾝ]+$", Options(false, true, false, false, true), u"カタカナ", true},
        {u"^[ァ-ヶ]+$", regex, u"かたかな", false},
        {u"\\w+", regex, u"写真", true},    // letters beyond ASCII
        {u"a", regex, u"caf\xDCE9", true},  // an escaped byte does not stop the search
    };
    for (const Case& c : cases) {
        const CPreparedPattern p = PrepareSearchPattern(c.text, c.options);
        ASSERT_TRUE(p.m_pattern) << "case " << (&c - cases);
        EXPECT_EQ(p.m_pattern->Matches(c.name), c.hit) << "case " << (&c - cases);
    }
}

TEST(PrepareSearchPattern, RefusesWhatCannotBeSearched)
{
    const CPreparedPattern bad = PrepareSearchPattern(u"([a-", Options(false, false, false, false, true));
    EXPECT_FALSE(bad.m_pattern);
    EXPECT_NE(bad.m_strError.find(u"正規表現が正しくありません"), std::u16string::npos);
    EXPECT_FALSE(PrepareSearchPattern(u"x", Options(false, false, false, true, true)).m_pattern);
    // No text is no refusal here: it takes every name (a search by conditions alone).
    const CPreparedPattern all = PrepareSearchPattern(u"", Options(true, false, false));
    ASSERT_TRUE(all.m_pattern);
    EXPECT_TRUE(all.m_pattern->Matches(u"anything"));
    // A pattern that backtracks without end is given up, not waited for, and says so: the
    // name has no answer, which is not "no match".
    const CPreparedPattern slow = PrepareSearchPattern(u"^(a+)+$", Options(false, false, false, false, true));
    ASSERT_TRUE(slow.m_pattern);
    EXPECT_THROW(slow.m_pattern->Matches(std::u16string(60, u'a') + u"!"), CNameMatchError);
}

TEST(MatchOptions, FlagsSetTheirOption)
{
    for (const CMatchOptionInfo& info : MatchOptionList()) {
        CMatchOptions o;
        ASSERT_TRUE(ParseMatchFlag(info.m_longFlag, o));
        EXPECT_TRUE(o.*info.m_pMember);
        o.*info.m_pMember = false;
        EXPECT_FALSE(o.Any()) << info.m_longFlag << " set another option too";
    }
    CMatchOptions o;
    EXPECT_TRUE(ParseMatchFlag("-i", o));
    EXPECT_TRUE(o.m_bIgnoreCase);
    EXPECT_FALSE(ParseMatchFlag("--type", o));
}

// Romaji against the dictionary scripts/setup.sh builds.
TEST(Romaji, TableAgainstTheDictionary)
{
    ASSERT_TRUE(HaveDictionary()) << MigemoDictionaryPath() << " is missing: run scripts/setup.sh";
    const CMatchOptions romaji = Options(false, false, false, true);
    const CMatchOptions romajiWidth = Options(false, true, false, true);
    struct Case {
        std::u16string_view text;
        CMatchOptions options;
        std::u16string_view name;
        bool hit;
    } cases[] = {
        {u"shashin", romaji, u"写真.jpg", true},
        {u"shashin", romaji, u"旅行のしゃしん", true},
        {u"shashin", romaji, u"シャシン集", true},
        {u"shashin", romajiWidth, u"ｼｬｼﾝ.png", true},
        {u"shashin", romaji, u"shashin.txt", true},
        {u"shashin", romaji, u"写生.jpg", false},
        {u"shashin", Options(true, false, false, true), u"SHASHIN.TXT", true},
        {u"tokyo", romaji, u"東京タワー.jpg", true},
        {u"toukyou", romaji, u"東京駅.jpg", true},
        {u"toukyou", romaji, u"京都.jpg", false},
        // No Japanese reading: the text as it is, its punctuation literal.
        {u"xyzzq", romaji, u"xyzzq.log", true},
        {u"xyzzq", romaji, u"abc.log", false},
        {u"a.b", romaji, u"a.b", true},
        {u"a.b", romaji, u"axb", false},
        {u"(1", romaji, u"copy (1).txt", true},
    };
    for (const Case& c : cases) {
        const CPreparedPattern p = PrepareSearchPattern(c.text, c.options);
        ASSERT_TRUE(p.m_pattern) << "case " << (&c - cases);
        EXPECT_TRUE(p.m_strNotice.empty());
        EXPECT_EQ(p.m_pattern->Matches(c.name), c.hit) << "case " << (&c - cases);
    }
}

TEST(Romaji, WithoutTheDictionaryFindsKanaAndSaysSo)
{
    ::setenv("QUORRIN_MIGEMO_DICT", "/nonexistent/migemo-dict", 1);
    const CPreparedPattern p = PrepareSearchPattern(u"shashin", Options(false, false, false, true));
    ::unsetenv("QUORRIN_MIGEMO_DICT");
    ASSERT_TRUE(p.m_pattern);
    EXPECT_NE(p.m_strNotice.find(u"/nonexistent/migemo-dict"), std::u16string::npos);
    EXPECT_TRUE(p.m_pattern->Matches(u"しゃしん"));
    EXPECT_TRUE(p.m_pattern->Matches(u"シャシン"));
    EXPECT_FALSE(p.m_pattern->Matches(u"写真"));
}

TEST(PrepareSearchPattern, NamesLongerThanAnyStoredOneAreFoldedToo)
{
    const CPreparedPattern p = PrepareSearchPattern(u"ｶﾞｲﾄﾞ", Options(true, true, true));
    ASSERT_TRUE(p.m_pattern);
    const std::u16string name = std::u16string(70000, u'x') + u"ガイド";
    EXPECT_TRUE(p.m_pattern->Matches(name));
    EXPECT_FALSE(p.m_pattern->Matches(std::u16string(70000, u'x')));
}
