// The grammar's sizes against what it writes: a writer reserves a folder head's place from
// FolderHeadBytes before its totals are known, and a stream is copied no further than the
// largest records allow, so a size that disagrees with the bytes would cut or corrupt a
// catalog.

#include "Archive.h"
#include "ArchiveException.h"
#include "CatalogFormat.h"
#include "TreeArena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NameCase {
    size_t longUnits;
    size_t shortUnits;
};

class CatalogFormatSizes : public testing::TestWithParam<NameCase> {};

TEST_P(CatalogFormatSizes, HeadIsAsLongAsItsSizeSaysAndReadsBack)
{
    const NameCase c = GetParam();
    const std::u16string longName(c.longUnits, u'x');
    const std::u16string shortName(c.shortUnits, u'S');
    CTreeArena arena(nullptr);
    WIN32_FIND_DATAW fd;
    fd.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    fd.ftLastWriteTime = FILETIME::FromValue(0x0123456789abcdefULL);
    fd.nFileSizeHigh = 7;
    fd.nFileSizeLow = 9;
    fd.names = arena.Add(longName, shortName);
    const CFolderCounts counts{.m_folders = 3, .m_files = -4, .m_subfolders = 5};

    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes);
        WriteFolderHead(out, fd, counts);
        out.Flush();
    }
    EXPECT_EQ(bytes.size(), FolderHeadBytes(longName, shortName));
    EXPECT_EQ(bytes.size(), RecordBytes(longName, shortName) + FOLDER_COUNTS_BYTES);
    EXPECT_LE(RecordBytes(longName, shortName), MAX_RECORD_BYTES);

    CArchive in{std::span<const uint8_t>(bytes)};
    WIN32_FIND_DATAW back;
    char16_t longBack[MAX_FILE_NAME + 1];
    char16_t shortBack[MAX_ALTERNATE_NAME + 1];
    const CNameLengths lengths = ReadRecord(in, back, longBack, shortBack);
    EXPECT_EQ(std::u16string(longBack, lengths.m_long), longName);
    EXPECT_EQ(std::u16string(shortBack, lengths.m_short), shortName);
    EXPECT_EQ(back.dwFileAttributes, fd.dwFileAttributes);
    EXPECT_EQ(back.ftLastWriteTime, fd.ftLastWriteTime);
    EXPECT_EQ(back.FileSize(), fd.FileSize());
    const CFolderCounts countsBack = ReadFolderCounts(in);
    EXPECT_EQ(countsBack.m_folders, counts.m_folders);
    EXPECT_EQ(countsBack.m_files, counts.m_files);
    EXPECT_EQ(countsBack.m_subfolders, counts.m_subfolders);
    EXPECT_EQ(in.Position(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Names, CatalogFormatSizes,
                         testing::Values(NameCase{0, 0}, NameCase{1, 0}, NameCase{12, 8}, NameCase{MAX_FILE_NAME, 0},
                                         NameCase{MAX_FILE_NAME, MAX_ALTERNATE_NAME}));

TEST(CatalogFormat, HeaderDecodedFromBytesIsTheHeaderRead)
{
    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes);
        WriteCatalogHeader(out, {.m_folderTotal = 0x1122334455667788, .m_fileTotal = -2});
        out.Flush();
    }
    ASSERT_EQ(bytes.size(), CATALOG_HEADER_BYTES);
    const CCatalogHeader decoded = DecodeCatalogHeader(bytes.data());
    CArchive in{std::span<const uint8_t>(bytes)};
    const CCatalogHeader read = ReadCatalogHeader(in);
    EXPECT_EQ(decoded.m_folderTotal, 0x1122334455667788);
    EXPECT_EQ(decoded.m_fileTotal, -2);
    EXPECT_EQ(read.m_folderTotal, decoded.m_folderTotal);
    EXPECT_EQ(read.m_fileTotal, decoded.m_fileTotal);
}

TEST(CatalogFormat, RecordReadPastItsNamesEndsWhereTheFullReadEnds)
{
    // The streaming readers skip the short name (and a checking pass both names): they must
    // land on the same next field as the tree's loader.
    CTreeArena arena(nullptr);
    WIN32_FIND_DATAW fd;
    fd.names = arena.Add(u"a longer name.txt", u"ALONGE~1.TXT");
    std::vector<uint8_t> bytes;
    {
        CArchive out(bytes);
        WriteRecord(out, fd);
        WriteFileCount(out, 42);
        out.Flush();
    }
    CArchive in{std::span<const uint8_t>(bytes)};
    WIN32_FIND_DATAW back;
    ReadRecord(in, back, nullptr, nullptr);
    EXPECT_EQ(ReadFileCount(in), 42u);
    EXPECT_THROW(ReadFileCount(in), CArchiveException);
}

}  // namespace
