// Why a file is no whole catalog: cut anywhere (the header's counts and the top folder's
// reserved words hold their zero bytes), or other data (they do not).

#include "DamagedCatalog.h"
#include "NameCodec.h"
#include "TempDir.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(DamagedCatalogReason, CutCatalogsAndOtherData)
{
    CTempDir dir;
    const std::string path = dir / "x.qdx";
    testtree::CTestTree c;
    c.AddFile(c.AddFolder(c.Root(), u"a"), u"b.txt", 1);
    c.Store(path);
    const std::string whole = ReadFileBytes(path);
    ASSERT_GT(whole.size(), 60u);
    const struct {
        const char* what;
        std::string bytes;
        bool cut;
    } cases[] = {
        {"five bytes of the header", whole.substr(0, 5), true},
        {"the header alone", whole.substr(0, 16), true},
        {"inside the top folder's name", whole.substr(0, 62), true},
        {"all but the last byte", whole.substr(0, whole.size() - 1), true},
        {"text", "hello, world: no catalog here, only a line of text\n", false},
        {"a negative count", std::string(8, '\xff') + std::string(60, '\0'), false},
        {"a count beyond any disk", std::string(6, '\0') + "\x01" + std::string(61, '\0'), false},
        {"reserved words set", whole.substr(0, 52) + "\x01\x02\x03\x04" + whole.substr(56), false},
    };
    for (const auto& k : cases) {
        WriteFileBytes(path, k.bytes);
        const std::u16string expected =
            k.cut ? u"途中で切れています (" + Utf8ToUtf16(std::to_string(k.bytes.size())) + u" バイト)"
                  : std::u16string(u"カタログではありません");
        EXPECT_EQ(DamagedCatalogReason(path), expected) << k.what;
    }
    // Thousands are grouped, as in the other messages.
    WriteFileBytes(path, whole + std::string(5000 - whole.size(), '\0'));
    EXPECT_EQ(DamagedCatalogReason(path), u"途中で切れています (5,000 バイト)");
    EXPECT_EQ(DamagedCatalogMessage(path),
              u"予期しないファイル形式です。\n" + Utf8ToUtf16(path) + u": 途中で切れています (5,000 バイト)");
    // What cannot be looked at says nothing more; a stream holds no catalog the reader saw.
    EXPECT_TRUE(DamagedCatalogReason(dir / "missing.qdx").empty());
    EXPECT_EQ(DamagedCatalogMessage(dir / "missing.qdx"), u"予期しないファイル形式です。");
    const std::string fifo = dir / "pipe.qdx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(DamagedCatalogReason(fifo), u"カタログではありません");
}
