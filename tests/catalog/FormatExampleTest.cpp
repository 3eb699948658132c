// The examples of the format page (docs/FORMAT.md) against the bytes the code writes and
// reads. The page is read as it stands, so a change of the format or of the page that makes
// them disagree fails here.

#include "CatalogFormat.h"
#include "CatalogReader.h"
#include "CatalogStream.h"
#include "ExtensionBlock.h"
#include "FileInfo.h"
#include "FolderInfo.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>

using namespace testtree;

namespace {

// A dump block of the page: where its first line says it starts, and its bytes.
struct CDump {
    uint64_t start = 0;
    std::string bytes;
};

bool IsHexByte(const std::string& token)
{
    return token.size() == 2 && std::isxdigit(uint8_t(token[0])) && std::isxdigit(uint8_t(token[1]));
}

// The fenced block after the line marker: each line is an offset (hex), the bytes (hex,
// two digits each), "|" and what they are. Each offset must be where the bytes before it end.
CDump DumpAfter(const std::string& page, const std::string& marker)
{
    CDump dump;
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line) && line != marker) {
    }
    if (!lines) {
        ADD_FAILURE() << "the page has no line " << marker;
        return dump;
    }
    if (!std::getline(lines, line) || line.rfind("```", 0) != 0) {
        ADD_FAILURE() << "no fenced block right after " << marker;
        return dump;
    }
    bool first = true;
    while (std::getline(lines, line) && line.rfind("```", 0) != 0) {
        const size_t bar = line.find('|');
        std::istringstream tokens(line.substr(0, bar));
        std::string offset, token;
        tokens >> offset;
        if (bar == std::string::npos || offset.empty() ||
            offset.find_first_not_of("0123456789abcdef") != std::string::npos) {
            ADD_FAILURE() << "not a dump line: " << line;
            continue;
        }
        const uint64_t at = std::stoull(offset, nullptr, 16);
        if (first)
            dump.start = at;
        first = false;
        EXPECT_EQ(at, dump.start + dump.bytes.size()) << "the offset does not follow the bytes before it: " << line;
        while (tokens >> token) {
            if (!IsHexByte(token)) {
                ADD_FAILURE() << "not a byte: " << token << " in " << line;
                break;
            }
            dump.bytes += char(std::stoi(token, nullptr, 16));
        }
    }
    EXPECT_FALSE(dump.bytes.empty()) << "an empty block after " << marker;
    return dump;
}

std::string Page() { return ReadFileBytes(QUORRIN_FORMAT_PAGE); }

// Bytes as lines of sixteen with their offsets, so that a difference shows where it lies.
std::string Hex(const std::string& bytes, uint64_t start = 0)
{
    std::string text;
    char cell[16];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "%s%04llx ", i ? "\n" : "", static_cast<unsigned long long>(start) + i);
            text += cell;
        }
        std::snprintf(cell, sizeof cell, " %02x", unsigned(uint8_t(bytes[i])));
        text += cell;
    }
    return text;
}

// The page's example, as the tests write it: an empty folder A and a 5-byte file a.txt.
std::string SmallCatalogBytes(const CTempDir& dir)
{
    CTestTree t;
    t.AddFolder(t.Root(), u"A");
    t.AddFile(t.Root(), u"a.txt", 5);
    t.Store(dir / "small.qdx");
    return ReadFileBytes(dir / "small.qdx");
}

}  // namespace

TEST(FormatPage, SmallCatalogDumpIsWhatTheWriterWrites)
{
    CTempDir dir;
    const CDump dump = DumpAfter(Page(), "<!-- checked: small catalog -->");
    const std::string written = SmallCatalogBytes(dir);
    EXPECT_EQ(dump.start, 0u);
    EXPECT_EQ(written.size(), 220u);
    EXPECT_EQ(Hex(dump.bytes), Hex(written));
}

// The dump means what the page says it means, also with bytes after the tree, which every
// reader leaves unread.
TEST(FormatPage, SmallCatalogDumpReadsAsTheTreeThePageDescribes)
{
    CTempDir dir;
    const std::string dump = DumpAfter(Page(), "<!-- checked: small catalog -->").bytes;
    for (const std::string& after : {std::string(), std::string("\x0a\x00 trailing", 11)}) {
        SCOPED_TRACE(after.size());
        const std::string path = dir / "dump.qdx";
        WriteFileBytes(path, dump + after);

        const CCatalogLoad load = LoadCatalog(path);
        ASSERT_EQ(load.m_status, LoadStatus::loaded) << std::string(load.m_strMessage.begin(), load.m_strMessage.end());
        ASSERT_TRUE(load.m_pRoot);
        EXPECT_EQ(load.m_header.m_folderTotal, 1);
        EXPECT_EQ(load.m_header.m_fileTotal, 1);
        const CFolderInfo& root = *load.m_pRoot;
        EXPECT_EQ(root.m_findData.dwFileAttributes, 0u);
        EXPECT_EQ(root.m_findData.cFileName(), u"");
        EXPECT_EQ(root.GetSize(), 5u);
        EXPECT_EQ(root.m_folderCount, 1);
        EXPECT_EQ(root.m_fileCount, 1);
        EXPECT_EQ(root.m_totalSize, 5);
        ASSERT_EQ(root.m_subFolders.size(), 1u);
        const CFolderInfo& a = *root.m_subFolders[0];
        EXPECT_EQ(a.m_findData.cFileName(), u"A");
        EXPECT_EQ(a.m_findData.dwFileAttributes, uint32_t(FILE_ATTRIBUTE_DIRECTORY));
        EXPECT_TRUE(a.m_subFolders.empty());
        EXPECT_TRUE(a.m_files.empty());
        ASSERT_EQ(root.m_files.size(), 1u);
        const WIN32_FIND_DATAW& file = root.m_files[0].m_findData;
        EXPECT_EQ(file.cFileName(), u"a.txt");
        EXPECT_EQ(file.cAlternateFileName(), u"");
        EXPECT_EQ(file.dwFileAttributes, uint32_t(FILE_ATTRIBUTE_NORMAL));
        EXPECT_EQ(file.FileSize(), 5u);
        EXPECT_EQ(file.ftLastWriteTime.Value(), 0u);

        const CStreamOutcome streamed = CheckCatalog(path);
        ASSERT_EQ(streamed.m_status, LoadStatus::loaded);
        EXPECT_EQ(streamed.m_loadedFolders, 1);
        EXPECT_EQ(streamed.m_loadedFiles, 1);
        EXPECT_EQ(streamed.m_totalBytes, 5u);
    }
}

// A time stamp's halves: high first, each little-endian.
TEST(FormatPage, TimeStampExampleIsWhereAndHowTheRecordHoldsIt)
{
    const CDump dump = DumpAfter(Page(), "<!-- checked: time stamp -->");
    constexpr uint64_t UNIX_2024 = 1704067200;  // 2024-01-01 00:00:00 UTC
    constexpr uint64_t FROM_1601 = 11644473600;
    WIN32_FIND_DATAW fd;
    fd.ftLastWriteTime = FILETIME::FromValue((UNIX_2024 + FROM_1601) * 10000000);
    uint8_t fixed[FIXED_FIELD_BYTES];
    EncodeFixedFields(fd, fixed);
    ASSERT_EQ(dump.start, 20u);
    ASSERT_EQ(dump.bytes.size(), 8u);
    EXPECT_EQ(Hex(dump.bytes, dump.start), Hex(std::string(reinterpret_cast<const char*>(fixed) + 20, 8), 20));
}

// The page's extension block: the small catalog with two facts after it, as the writer
// writes them, and as every reader takes them.
TEST(FormatPage, ExtensionBlockDumpIsWhatTheWriterWrites)
{
    CTempDir dir;
    const CDump dump = DumpAfter(Page(), "<!-- checked: extension block -->");
    const std::string tree = SmallCatalogBytes(dir);
    CCatalogExtras extras;
    extras.m_facts.emplace();
    extras.m_facts->Set("type", "vfat");
    extras.m_facts->Set("uuid", "1234-ABCD");
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteBytes({reinterpret_cast<const uint8_t*>(tree.data()), tree.size()});
        WriteExtensionBlock(ar, extras);
        ar.Flush();
    }
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_EQ(dump.start, 220u);
    EXPECT_EQ(written.size(), 329u);
    EXPECT_EQ(Hex(dump.bytes, dump.start), Hex(written.substr(220), 220));

    const std::string path = dir / "block.qdx";
    WriteFileBytes(path, tree + dump.bytes);
    const CCatalogLoad load = LoadCatalog(path);
    ASSERT_EQ(load.m_status, LoadStatus::loaded);
    EXPECT_EQ(load.m_loadedFiles, 1);
    EXPECT_EQ(load.m_block.m_verdict, BlockVerdict::intact);
    ASSERT_TRUE(load.m_block.m_extras.m_facts);
    EXPECT_EQ(load.m_block.m_extras.m_facts->m_fields,
              (std::vector<std::pair<std::string, std::string>>{{"type", "vfat"}, {"uuid", "1234-ABCD"}}));
}
