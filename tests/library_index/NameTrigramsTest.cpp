// The index's writing of names as bytes: it must come back exactly (a hit's name is read
// from it), and only what AppendUnitBytes can write may be taken back. A block's bytes are
// also what a search's needle is looked for in, so a reading that accepted a second writing
// of a unit (an overlong form) would give a name whose bytes lack the needle the name holds.
#include "NameTrigrams.h"

#include <gtest/gtest.h>

#include <string>

TEST(NameTrigrams, UnitBytesComeBackAsTheUnits)
{
    const std::u16string texts[] = {
        u"",
        u"a",
        u"abcdefgh.txt",                                // whole runs of four ASCII units
        u"abcé",                                        // a run of four that ends in a wide unit
        u"写真_2023-08 旅行.jpg",
        u"\u007f\u0080\u07ff\u0800\uffff",              // the edges of each length
        std::u16string(1, u'\0') + u"nul",
        u"\xD83D\xDE00 and a lone \xDC80 half",         // surrogates, each unit on its own
    };
    for (const std::u16string& text : texts) {
        std::string bytes;
        AppendUnitBytes(text, bytes);
        std::u16string back = u"kept";
        ASSERT_TRUE(AppendUnitsFromBytes(bytes, back)) << bytes;
        EXPECT_EQ(back, u"kept" + text);
    }
}

TEST(NameTrigrams, BytesNoUnitWritesAreRefusedAndLeaveTheOutputAsItWas)
{
    const std::string cases[] = {
        "\x80",                // a continuation byte alone
        "ab\xC3",              // cut after the lead byte
        "\xE3\x81",            // cut inside a three-byte unit
        "\xE3\x41\x81",        // a lead byte followed by ASCII
        "\xC0\x80",            // U+0000 written in two bytes
        "\xC1\xBF",            // U+007F in two bytes
        "abcd\xE0\x80\x80",    // U+0000 in three bytes, after a run of four ASCII
        "\xE0\x9F\xBF",        // U+07FF in three bytes
        "\xF0\x9F\x98\x80",    // a four-byte form: the index writes surrogates one by one
        "\xFF",
    };
    for (const std::string& bytes : cases) {
        std::u16string out = u"kept";
        EXPECT_FALSE(AppendUnitsFromBytes(bytes, out)) << testing::PrintToString(bytes);
        EXPECT_EQ(out, u"kept");
    }
}
