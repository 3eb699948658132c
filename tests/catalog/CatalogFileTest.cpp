// The catalog: exact bytes written, values read back, and a reader that survives
// any damaged input.

#include "TreeBytes.h"

#include "ArchiveException.h"
#include "ProgressCounters.h"
#include "SyntheticTree.h"

#include <gtest/gtest.h>

namespace {

// The smallest useful tree: an empty folder A and a 5-byte file a.txt in the root.
std::unique_ptr<CFolderInfo> ExampleTree()
{
    auto root = std::make_unique<CFolderInfo>();
    AddFolder(*root, "A");
    AddFile(*root, "a.txt", 5);
    root->m_folderCount = 1;
    root->m_fileCount = 1;
    root->m_totalSize = 5;
    root->m_findData.nFileSizeLow = 5;
    return root;
}

std::string ExampleBytes()
{
    std::string b = I64(1) + I64(1);                                     // header
    b += FileRecord(0, 5, u"");                                          // root's own entry: 48 bytes
    b += I64(1) + I64(1) + U32(1);                                       // counts, N
    b += FileRecord(0x10, 0, u"A") + I64(0) + I64(0) + U32(0) + U32(0);  // A: 74 bytes
    b += U32(1) + FileRecord(0x80, 5, u"a.txt");                         // M, the file: 58 bytes
    return b;
}

TEST(CatalogFile, ExampleTreeIsWrittenByteForByte)
{
    const std::string expected = ExampleBytes();
    ASSERT_EQ(expected.size(), 220u);
    auto root = ExampleTree();
    CProgressCounters progress;
    EXPECT_EQ(StoreToBytes(*root, {1, 1}, &progress), expected);
    EXPECT_EQ(ReadCounter(progress.m_storedFolders), 1);
    EXPECT_EQ(ReadCounter(progress.m_storedFiles), 1);
}

TEST(CatalogFile, TimeStampIsStoredHighHalfFirst)
{
    auto root = std::make_unique<CFolderInfo>();
    root->m_findData.ftCreationTime = {2, 1};  // low 2, high 1
    const std::string bytes = StoreToBytes(*root, {0, 0});
    EXPECT_EQ(bytes.substr(16 + 4, 8), std::string("\x01\0\0\0\x02\0\0\0", 8));
}

TEST(CatalogFile, ExampleLoadsWithCountsOfTheLoadedTree)
{
    CProgressCounters progress;
    CFolderInfo root;
    const CCatalogHeader header = LoadFromBytes(ExampleBytes(), root, &progress);
    EXPECT_EQ(header.m_folderTotal, 1);
    EXPECT_EQ(header.m_fileTotal, 1);
    EXPECT_EQ(root.m_folderCount, 1);
    EXPECT_EQ(root.m_fileCount, 1);
    EXPECT_EQ(root.m_totalSize, 5);
    ASSERT_EQ(root.m_subFolders.size(), 1u);
    EXPECT_EQ(root.m_subFolders[0]->m_parent, &root);
    EXPECT_EQ(root.m_subFolders[0]->m_findData.cFileName(), u"A");
    EXPECT_EQ(root.m_subFolders[0]->GetFullPath(), u"\\A");
    EXPECT_EQ(root.GetFullPath(), u"");
    ASSERT_EQ(root.m_files.size(), 1u);
    EXPECT_EQ(root.m_files[0].m_findData.cFileName(), u"a.txt");
    EXPECT_EQ(ReadCounter(progress.m_loadedFolders), 1);
    EXPECT_EQ(ReadCounter(progress.m_loadedFiles), 1);
}

// The file count is stored per folder and summed over the subtree while loading; the
// folder count is stored for the subtree and taken as read.
TEST(CatalogFile, LoadedFileCountCoversTheSubtree)
{
    auto root = std::make_unique<CFolderInfo>();
    CFolderInfo& sub = AddFolder(*root, "sub");
    CFolderInfo& deeper = AddFolder(sub, "deeper");
    AddFile(sub, "x", 7);
    AddFile(sub, "y", uint64_t(1) << 32 | 5);
    AddFile(deeper, "z", 1);
    AddFile(*root, "r", 3);
    deeper.m_fileCount = 1;
    sub.m_fileCount = 2;
    sub.m_folderCount = 1;
    root->m_fileCount = 1;
    root->m_folderCount = 2;

    CFolderInfo loaded;
    LoadFromBytes(StoreToBytes(*root, {2, 4}), loaded);
    EXPECT_EQ(loaded.m_fileCount, 4);
    EXPECT_EQ(loaded.m_folderCount, 2);
    EXPECT_EQ(loaded.m_totalSize, int64_t((uint64_t(1) << 32) + 5 + 7 + 1 + 3));
    const CFolderInfo& loadedSub = *loaded.m_subFolders[0];
    EXPECT_EQ(loadedSub.m_fileCount, 3);
    EXPECT_EQ(loadedSub.m_folderCount, 1);
    EXPECT_EQ(loadedSub.m_subFolders[0]->GetFullPath(), u"\\sub\\deeper");
}

TEST(CatalogFile, GeneratedTreeSurvivesARoundTrip)
{
    CTreeShape shape;
    shape.m_entries = 5000;
    auto root = MakeSyntheticTree(shape);
    const std::string bytes = StoreToBytes(*root, {root->m_folderCount, 0});
    CFolderInfo loaded;
    LoadFromBytes(bytes, loaded);
    EXPECT_EQ(loaded.m_folderCount, root->m_folderCount);
    EXPECT_EQ(loaded.m_totalSize, root->m_totalSize);
    // Written again, the loaded tree gives the same bytes, except that each folder's file
    // count now covers its subtree; so compare folder by folder instead.
    std::vector<std::pair<const CFolderInfo*, const CFolderInfo*>> stack{{root.get(), &loaded}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        ASSERT_EQ(a->m_files.size(), b->m_files.size());
        ASSERT_EQ(a->m_subFolders.size(), b->m_subFolders.size());
        EXPECT_EQ(a->m_findData.cFileName(), b->m_findData.cFileName());
        for (size_t i = 0; i < a->m_files.size(); ++i) {
            const WIN32_FIND_DATAW& x = a->m_files[i].m_findData;
            const WIN32_FIND_DATAW& y = b->m_files[i].m_findData;
            EXPECT_EQ(x.cFileName(), y.cFileName());
            EXPECT_EQ(x.ftLastWriteTime, y.ftLastWriteTime);
            EXPECT_EQ(x.FileSize(), y.FileSize());
        }
        for (size_t i = 0; i < a->m_subFolders.size(); ++i) {
            EXPECT_EQ(b->m_subFolders[i]->m_parent, b);
            stack.push_back({a->m_subFolders[i].get(), b->m_subFolders[i].get()});
        }
    }
}

// Cut the example after every byte: wherever the data ends, inside an integer field or
// inside a name line (before its line feed), it is the end-of-file error.
TEST(CatalogFile, CutAtEveryOffset)
{
    const std::string bytes = ExampleBytes();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        CFolderInfo root;
        try {
            LoadFromBytes(bytes.substr(0, cut), root);
            ADD_FAILURE() << "loaded a cut-off file";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        // The record being read when the error came is not attached.
        if (cut < 158) {
            EXPECT_TRUE(root.m_files.empty());
        }
        if (cut < 158 && cut >= 84) {
            EXPECT_TRUE(root.m_subFolders.empty());
        }
        if (cut >= 158) {
            EXPECT_TRUE(root.m_files.empty()) << "a.txt was cut off, in its fields or its name lines";
        }
    }
}

struct LineCase {
    const char* what;
    std::u16string stored;  // the units of the two lines as they stand in the file
    std::u16string longName;
    std::u16string shortName;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class NameLines : public testing::TestWithParam<LineCase> {};

// A catalog whose last record is one file with the given bytes after its fixed fields.
std::string OneFileWithNameBytes(const std::string& nameBytes)
{
    std::string bytes = I64(0) + I64(1) + FileRecord(0, 0, u"") + I64(0) + I64(1) + U32(0) + U32(1);
    return bytes + FileRecord(0x80, 0, u"").substr(0, 44) + nameBytes;
}

TEST_P(NameLines, ReadByTheLineRule)
{
    const LineCase& c = GetParam();
    CFolderInfo root;
    LoadFromBytes(OneFileWithNameBytes(Utf16Le(c.stored)), root);
    ASSERT_EQ(root.m_files.size(), 1u);
    EXPECT_EQ(root.m_files[0].m_findData.cFileName(), c.longName);
    EXPECT_EQ(root.m_files[0].m_findData.cAlternateFileName(), c.shortName);
}

INSTANTIATE_TEST_SUITE_P(
    CatalogFile, NameLines,
    testing::Values(LineCase{"LF", u"a.txt\nA~1.TXT\n", u"a.txt", u"A~1.TXT"},
                    LineCase{"CR LF reads like LF", u"a.txt\r\nA~1.TXT\r\n", u"a.txt", u"A~1.TXT"},
                    LineCase{"CR swallows whatever follows it", u"ab\rXcd\n", u"ab", u"cd"},
                    LineCase{"short name beyond 13 units runs into nothing", u"n\n12345678901234\n", u"n",
                             u"1234567890123"},
                    LineCase{"long name of 259 units, rest read as the short name", std::u16string(259, u'x') + u"yz\n",
                             std::u16string(259, u'x'), u"yz"},
                    LineCase{"non-ASCII units pass through", u"写真\U0001F600\n\n", u"写真\U0001F600", u""}),
    [](const testing::TestParamInfo<LineCase>& info) { return "case" + std::to_string(info.index); });

// Name lines the data ends inside of: the file was cut off there, whatever the lines hold
// so far, and loading it is the end-of-file error, never a shorter name.
TEST(CatalogFile, NameLineWithoutItsLineFeedIsACutOffFile)
{
    const struct {
        const char* what;
        std::string nameBytes;
    } cases[] = {
        {"no name line at all", ""},
        {"long name without its line feed", Utf16Le(u"a.txt")},
        {"short name line missing", Utf16Le(u"a.txt\n")},
        {"short name without its line feed", Utf16Le(u"a.txt\nA~1.TXT")},
        {"half a line feed", Utf16Le(u"a.txt\nA~1.TXT") + "\n"},
        {"CR whose following unit is missing", Utf16Le(u"a.txt\r\nA~1.TXT\r")},
        {"short name that fills its 13 units, then nothing", Utf16Le(u"n\n1234567890123")},
        {"long name that fills its 259 units, then nothing", Utf16Le(std::u16string(259, u'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFolderInfo root;
        try {
            LoadFromBytes(OneFileWithNameBytes(c.nameBytes), root);
            ADD_FAILURE() << "loaded a cut-off name line";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_TRUE(root.m_files.empty());
    }
}

// Counts that promise far more than the data holds: the reader reads on until the data
// ends and raises the end-of-file error, without sizing anything by the count.
TEST(CatalogFile, AbsurdCountsEndInEndOfFile)
{
    const std::string head = I64(INT64_MAX) + I64(-1) + FileRecord(0, 0, u"") + I64(-5) + I64(INT64_MIN);
    const std::string oneFile = FileRecord(0x80, 1, u"f");
    for (const std::string& bytes :
         {head + U32(0xFFFFFFFF), head + U32(0) + U32(0xFFFFFFFF) + oneFile + oneFile,
          head + U32(0xFFFFFFFF) + FileRecord(0x10, 0, u"d") + I64(0) + I64(0) + U32(0xFFFFFFFF)}) {
        CFolderInfo root;
        EXPECT_THROW(LoadFromBytes(bytes, root), CArchiveException);
        EXPECT_LE(root.m_files.capacity(), 2u);
    }
}

// Every level of a nested chain promises four billion children and the data ends after
// the deepest: the memory taken must follow the bytes read, not the counts times the
// depth.
TEST(CatalogFile, NestedAbsurdChildCountsTakeMemoryByTheBytesRead)
{
    const int depth = 4000;
    const std::string level = FileRecord(0x10, 0, u"d") + I64(0) + I64(0) + U32(0xFFFFFFFF);
    std::string bytes = I64(0) + I64(0);
    for (int i = 0; i < depth; ++i)
        bytes += level;
    CFolderInfo root;
    EXPECT_THROW(LoadFromBytes(bytes, root), CArchiveException);
    EXPECT_LT(root.Arena().BytesReserved(), 10u << 20) << "for " << bytes.size() << " bytes of input";
}

// A chain of nested folders far deeper than any call stack could follow.
TEST(CatalogFile, DeepNestingLoadsWithoutRecursion)
{
    const int depth = 300000;
    const std::string folderHead = FileRecord(0x10, 0, u"d") + I64(0) + I64(0) + U32(1);
    std::string bytes = I64(depth) + I64(0) + FileRecord(0, 0, u"") + I64(depth) + I64(0) + U32(1);
    bytes.reserve(bytes.size() + depth * (folderHead.size() + 4));
    for (int i = 0; i < depth; ++i)
        bytes += folderHead;
    // The deepest folder has no children: patch its N to 0, then close every level with M = 0.
    bytes.replace(bytes.size() - 4, 4, U32(0));
    for (int i = 0; i <= depth; ++i)
        bytes += U32(0);

    {
        CFolderInfo root;
        LoadFromBytes(bytes, root);
        const CFolderInfo* f = &root;
        int levels = 0;
        while (!f->m_subFolders.empty())
            f = f->m_subFolders[0].get(), ++levels;
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(f->GetFullPath().size(), size_t(depth) * 2);
    }
    {
        CFolderInfo root;  // cut in the middle: the error comes, the partial tree goes
        EXPECT_THROW(LoadFromBytes(bytes.substr(0, bytes.size() / 2), root), CArchiveException);
    }
}

TEST(CatalogFile, UsingAnArchiveAgainstItsDirectionIsAnError)
{
    CArchive loading(std::span<const uint8_t>{});
    EXPECT_THROW(loading.WriteU32(1), CArchiveException);
    CArchive storing(-1, CArchive::store, "none");
    EXPECT_THROW(storing.ReadU32(), CArchiveException);
}

}  // namespace
