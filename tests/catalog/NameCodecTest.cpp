// File names from the disk to tree text and back: nothing may be lost.

#include "NameCodec.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    std::string bytes;
    std::u16string text;
    bool changed;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.bytes << '"'; }

class NameCodecCases : public testing::TestWithParam<NameCase> {};

TEST_P(NameCodecCases, DecodesAndRestoresTheSameBytes)
{
    const NameCase& c = GetParam();
    bool changed = !c.changed;
    EXPECT_EQ(DecodeNativeName(c.bytes, &changed), c.text);
    EXPECT_EQ(changed, c.changed);
    if (!c.changed) {  // line breaks are replaced for good; everything else comes back
        EXPECT_EQ(EncodeNativeName(c.text), c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NameCodec, NameCodecCases,
    testing::Values(NameCase{"plain.txt", u"plain.txt", false}, NameCase{"写真.jpg", u"写真.jpg", false},
                    NameCase{"\xF0\x9F\x98\x80", u"\U0001F600", false},
                    NameCase{"bad\xFF\xFE", u"bad\xDCFF\xDCFE", false},
                    NameCase{"\xE3\x81", u"\xDCE3\xDC81", false},                      // cut-off sequence
                    NameCase{"\xC0\xAF", u"\xDCC0\xDCAF", false},                      // overlong "/"
                    NameCase{"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80", false},            // encoded surrogate
                    NameCase{"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", false},  // beyond U+10FFFF
                    NameCase{"line\nbreak\r", u"line\u240Abreak\u240D", true}),
    [](const testing::TestParamInfo<NameCase>& info) { return "case" + std::to_string(info.index); });

TEST(NameCodec, UnpairedSurrogateThatIsNoEscapeBecomesReplacementCharacter)
{
    EXPECT_EQ(EncodeNativeName(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(EncodeNativeName(std::u16string(1, char16_t(0xDC10))), "\xEF\xBF\xBD");
}

// Text that leaves the program as UTF-16 gets U+FFFD for each surrogate without its partner.
TEST(NameCodec, LoneSurrogatesAreReplacedAndPairsKept)
{
    const struct {
        std::u16string text, expected;
    } cases[] = {
        {u"bad\xDCFF\xDCFE", u"bad\uFFFD\uFFFD"},        // escaped name bytes
        {u"\xDC80x", u"\uFFFDx"},                        // low one at the start
        {u"x\xD800", u"x\uFFFD"},                        // high one at the end
        {u"\xD800\xD800\xDC00", u"\uFFFD\xD800\xDC00"},  // the second high one pairs
        {u"\xD83D\xDE00\xDE00", u"\U0001F600\uFFFD"},    // a pair, then a low one
        {u"plain 写真", u"plain 写真"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        ReplaceLoneSurrogates(text);
        EXPECT_EQ(text, c.expected);
    }
}

}  // namespace
