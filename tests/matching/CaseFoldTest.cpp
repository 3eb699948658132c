#include "CaseFold.h"

#include <gtest/gtest.h>

TEST(CaseFold, FoldsAsciiAndBeyond)
{
    EXPECT_EQ(FoldCase(U'A'), U'a');
    EXPECT_EQ(FoldCase(U'z'), U'z');
    EXPECT_EQ(FoldCase(U'Ä'), U'ä');
    EXPECT_EQ(FoldCase(U'Ａ'), U'ａ');  // full-width Latin
    EXPECT_EQ(FoldCase(U'Σ'), U'σ');
    EXPECT_EQ(FoldCase(U'ς'), U'σ');  // final sigma folds too
    EXPECT_EQ(FoldCase(U'Ā'), U'ā');  // a stride-2 run
    EXPECT_EQ(FoldCase(U'ā'), U'ā');
    EXPECT_EQ(FoldCase(U'\u212A'), U'k');               // Kelvin sign
    EXPECT_EQ(FoldCase(U'ß'), U'ß');                    // full folding only: simple folding keeps it
    EXPECT_EQ(FoldCase(U'\U00010400'), U'\U00010428');  // Deseret, outside the BMP
    EXPECT_EQ(FoldCase(U'写'), U'写');
}

TEST(CaseFold, ComparesNames)
{
    EXPECT_TRUE(EqualsNoCase(u"Docs", u"docs"));
    EXPECT_TRUE(EqualsNoCase(u"ＡＢＣ", u"ａｂｃ"));
    EXPECT_TRUE(EqualsNoCase(u"ΣΟΦΙΑ", u"σοφια"));
    EXPECT_TRUE(EqualsNoCase(u"\U00010400x", u"\U00010428X"));
    EXPECT_FALSE(EqualsNoCase(u"Docs", u"Doc"));
    EXPECT_FALSE(EqualsNoCase(u"Docs", u"Docs "));
    EXPECT_TRUE(EqualsNoCase(u"", u""));
    // Escaped name bytes match only themselves.
    EXPECT_TRUE(EqualsNoCase(u"a\xDCE9", u"A\xDCE9"));
    EXPECT_FALSE(EqualsNoCase(u"\xDCC9", u"\xDCE9"));
}
