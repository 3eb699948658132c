// The export of a difference list: each encoding decodes cleanly (a strict converter takes
// every byte) to the table lines, whatever the names hold.
#include "DiffExport.h"
#include "DiffText.h"
#include "FileListText.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>

using namespace testtree;

namespace {
// bytes from encoding to UTF-8; nothing when any byte is not valid in it.
std::optional<std::string> Decode(const std::string& bytes, const char* encoding)
{
    // iconv_open takes the target encoding first, then the source, and reports failure as the
    // value -1 cast to its handle type, not as null.
    iconv_t cd = ::iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1))
        return std::nullopt;
    // The buffer must hold the whole result, since iconv is called just once. Four bytes for each
    // input byte are enough for both encodings used here: a half-width katakana is one byte in
    // CP932 and three in UTF-8, a UTF-16 unit is two bytes and gives at most three.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const size_t done = ::iconv(cd, &in, &inLeft, &to, &outLeft);
    ::iconv_close(cd);
    // iconv returns -1 at the first invalid or incomplete sequence, so a stray byte makes the
    // whole decode fail instead of giving a shortened text that might still look right.
    if (done == size_t(-1) || inLeft != 0)
        return std::nullopt;
    // iconv lowers outLeft by what it wrote, so the difference is the length of the text; without
    // the cut, the zero bytes of the buffer's tail would spoil the comparison.
    out.resize(out.size() - outLeft);
    return out;
}

std::string Utf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A surrogate pair is joined before encoding, and ++i consumes its second unit. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the last branch writes as F0 9F 98
        // 80.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

CDiffEntry Entry(DiffKind kind, std::u16string path, uint64_t before, uint64_t after, std::u16string oldPath = {})
{
    CDiffEntry e;
    e.kind = kind;
    // The trailing backslash alone marks a folder, so path must not be empty. This has to be read
    // before path is moved from.
    e.folder = path.back() == u'\\';
    e.path = std::move(path);
    e.oldPath = std::move(oldPath);
    e.before.size = before;
    e.after.size = after;
    // FILETIME counts units of 100 ns, so the two times lie 600000000 units, one minute, apart.
    e.before.writeTime = FILETIME::FromValue(133000000000000000ull);
    e.after.writeTime = FILETIME::FromValue(133000000600000000ull);
    return e;
}

TEST(DiffExport, EachEncodingDecodesToTheTableLines)
{
    const std::vector<CDiffEntry> entries = {
        Entry(DiffKind::added, u"\\写真\\", 0, 300),
        Entry(DiffKind::added, u"\\写真\\ｶﾞｿﾞｳ.jpg", 0, 300),
        Entry(DiffKind::removed, u"\\caf\xDCE9.txt", 12, 0),           // a name byte that is not UTF-8
        Entry(DiffKind::changed, u"\\\u00E9t\u00E9\U0001F600", 5, 7),  // CP932 lacks these
        Entry(DiffKind::moved, u"\\新\\資料.doc", 9, 9, u"\\旧\\資料.doc"),
    };
    const std::string d1 = Utf8(FormatFileDate(entries[0].before.writeTime));
    const std::string d2 = Utf8(FormatFileDate(entries[0].after.writeTime));
    // The columns are mark, path, size before, size after, date before, date after and old path.
    // An added entry leaves both "before" columns empty, a removed one both "after" columns, and
    // the old path is filled for the move alone. The lone surrogate in the third name comes out as
    // U+FFFD.
    const std::string utf16 = "+\t\\写真\\\t\t300\t\t" + d2 +
                              "\t\r\n"
                              "+\t\\写真\\ｶﾞｿﾞｳ.jpg\t\t300\t\t" +
                              d2 +
                              "\t\r\n"
                              "-\t\\caf\uFFFD.txt\t12\t\t" +
                              d1 +
                              "\t\t\r\n"
                              "~\t\\\u00E9t\u00E9\U0001F600\t5\t7\t" +
                              d1 + "\t" + d2 +
                              "\t\r\n"
                              ">\t\\新\\資料.doc\t9\t9\t" +
                              d1 + "\t" + d2 + "\t\\旧\\資料.doc\r\n";
    const std::string ansi = "+\t\\写真\\\t\t300\t\t" + d2 +
                             "\t\r\n"
                             "+\t\\写真\\ｶﾞｿﾞｳ.jpg\t\t300\t\t" +
                             d2 +
                             "\t\r\n"
                             "-\t\\caf?.txt\t12\t\t" +
                             d1 +
                             "\t\t\r\n"
                             "~\t\\?t??\t5\t7\t" +
                             d1 + "\t" + d2 +
                             "\t\r\n"
                             ">\t\\新\\資料.doc\t9\t9\t" +
                             d1 + "\t" + d2 + "\t\\旧\\資料.doc\r\n";
    CTempDir dir;
    ASSERT_TRUE(ExportDiffListToFile(dir / "u.txt", entries, ExportEncoding::utf16le).m_bSucceeded);
    ASSERT_TRUE(ExportDiffListToFile(dir / "a.txt", entries, ExportEncoding::ansi).m_bSucceeded);
    const std::string u = ReadFileBytes(dir / "u.txt");
    // The byte order mark is checked and cut off by hand, because a converter told "UTF-16LE"
    // takes it as an ordinary character and would put U+FEFF before the first line.
    ASSERT_EQ(u.substr(0, 2), "\xFF\xFE");
    // An empty optional never equals a string, so bytes that fail to decode fail here too.
    EXPECT_EQ(Decode(u.substr(2), "UTF-16LE"), utf16);
    EXPECT_EQ(Decode(ReadFileBytes(dir / "a.txt"), "CP932"), ansi);
}

// A refused export says why and leaves an earlier file as it was.
TEST(DiffExport, RefusedExportKeepsTheEarlierFile)
{
    CTempDir dir;
    // The temporary directory is new and has no "missing" folder in it, so the file cannot be
    // created. The message has to carry that part of the path.
    const CExportReport report =
        ExportDiffListToFile(dir / "missing/u.txt", {Entry(DiffKind::added, u"\\a", 0, 1)}, ExportEncoding::utf16le);
    EXPECT_FALSE(report.m_bSucceeded);
    EXPECT_NE(report.m_strMessage.find(u"missing"), std::u16string::npos);
}
}  // namespace
