// The extension block after the tree: a reader that knows only the tree's rules still reads
// exactly the tree; every reader here gives the extras of an intact block and, for a block
// cut or damaged anywhere, the tree with a warning and no extras; sections and versions of
// later writers are skipped; the writer behind a scan writes what StoreCatalog writes.

#include "Archive.h"
#include "CatalogReader.h"
#include "CatalogSource.h"
#include "CatalogStore.h"
#include "CatalogStream.h"
#include "CatalogWriter.h"
#include "ExtensionBlock.h"
#include "FileNodes.h"
#include "FolderInfo.h"
#include "PipeFeed.h"
#include "ScanFolder.h"
#include "TestTree.h"
#include "TreeBytes.h"

#include <xxhash.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace testtree;

namespace {

std::string ToString(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A small tree with folders at two levels and files in each: four file records.
struct CSmallTree {
    CTestTree tree;
    CSmallTree()
    {
        CFolderInfo& docs = tree.AddFolder(tree.Root(), u"Docs");
        tree.AddFile(docs, u"b.doc", 1000, 133485408000000000);
        CFolderInfo& old = tree.AddFolder(docs, u"Old");
        tree.AddFile(old, u"d.doc", 3000);
        tree.AddFolder(tree.Root(), u"Empty");
        tree.AddFile(tree.Root(), u"a.txt", 5);
        tree.AddFile(tree.Root(), u"z.bin", 7);
    }
};
constexpr uint64_t SMALL_FILES = 4;

std::string StoreBytes(CFolderInfo& root, const CCatalogExtras* extras)
{
    std::vector<uint8_t> sink;
    {
        CArchive ar(sink, 64);  // a small buffer: the block crosses flushes
        StoreCatalog(ar, {3, int64_t(SMALL_FILES)}, root, extras);
        ar.Flush();
    }
    return ToString(sink);
}

CContentHashes SomeHashes()
{
    CContentHashes hashes;
    hashes.m_states = {HashState::hashed, HashState::unreadable, HashState::hashed, HashState::changed};
    for (uint8_t i = 0; i < 2; ++i) {
        CContentHashes::Hash h;
        for (size_t j = 0; j < h.size(); ++j)
            h[j] = uint8_t(size_t{0x10} * (i + 1) + j);
        hashes.m_hashes.push_back(h);
    }
    return hashes;
}

CCatalogExtras SomeExtras()
{
    CCatalogExtras extras;
    extras.m_facts.emplace();
    extras.m_facts->Set(std::string(VOLUME_UUID), "0b7c5a3e-1f2d-4c6b-9a8e-5d4c3b2a1f0e");
    extras.m_facts->Set(std::string(VOLUME_LABEL), "写真 2024");
    extras.m_facts->Set(std::string(VOLUME_TYPE), "ext4");
    extras.m_facts->Set("a later key", std::string("\0\n\xff", 3));  // kept as it is
    extras.m_hashes = SomeHashes();
    return extras;
}

// The tree as a reader that knows only the rules of docs/FORMAT.md reads it: the header, then
// the top folder's record (record, counts, N, N folders, M, M files), each record its 44
// bytes of fixed fields and two lines of UTF-16LE units ended by a line feed. Gives the
// entries as text lines and where the reading stopped; "cut" when the bytes end early.
struct CRulesRead {
    bool ok = false;
    size_t end = 0;
    std::string listing;
};

class CRulesReader {
public:
    explicit CRulesReader(const std::string& bytes) : m_bytes(bytes) {}

    CRulesRead Read()
    {
        CRulesRead read;
        read.ok = Take(16) && Folder("", read.listing, 0);
        read.end = m_at;
        return read;
    }

private:
    bool Take(size_t n)
    {
        if (m_bytes.size() - m_at < n)
            return false;
        m_at += n;
        return true;
    }
    uint32_t U32At(size_t at) const
    {
        uint32_t v = 0;
        std::memcpy(&v, m_bytes.data() + at, 4);
        return v;
    }
    // A record: its fixed fields as hex and its two names, or false when cut.
    bool Record(std::string& text)
    {
        const size_t fixed = m_at;
        if (!Take(44))
            return false;
        for (size_t i = fixed; i < fixed + 44; ++i)
            text += "0123456789abcdef"[uint8_t(m_bytes[i]) >> 4], text += "0123456789abcdef"[uint8_t(m_bytes[i]) & 15];
        for (int line = 0; line < 2; ++line) {
            text += '|';
            for (;;) {
                const size_t unit = m_at;
                if (!Take(2))
                    return false;
                if (m_bytes[unit] == '\n' && m_bytes[unit + 1] == 0)
                    break;
                text += m_bytes.substr(unit, 2);
            }
        }
        return true;
    }
    bool Folder(const std::string& path, std::string& listing, int depth)
    {
        std::string record;
        if (!Record(record) || !Take(20))
            return false;
        listing += "D " + path + " " + record + "\n";
        const uint32_t n = U32At(m_at - 4);
        for (uint32_t i = 0; i < n; ++i)
            if (depth > 64 || !Folder(path + "/" + std::to_string(i), listing, depth + 1))
                return false;
        if (!Take(4))
            return false;
        const uint32_t m = U32At(m_at - 4);
        for (uint32_t i = 0; i < m; ++i) {
            std::string file;
            if (!Record(file))
                return false;
            listing += "F " + path + " " + file + "\n";
        }
        return true;
    }

    const std::string& m_bytes;
    size_t m_at = 0;
};

// A block built by hand from docs/FORMAT.md's description, for the cases no writer of this
// version makes: later section kinds, a newer minor or major version.
class CBlockBuilder {
public:
    CBlockBuilder(uint64_t treeEnd, uint16_t major = 1, uint16_t minor = 0)
    {
        m_bytes = "QDXEXT\r\n";
        PutU16(major);
        PutU16(minor);
        PutU32(0);
        PutU64(treeEnd);
        PutU64(XXH3_64bits(m_bytes.data(), 24));
    }
    CBlockBuilder& Section(uint32_t kind, const std::string& contents)
    {
        const size_t head = m_bytes.size();
        PutU32(kind);
        PutU32(0);
        PutU64(contents.size());
        m_bytes += contents;
        PutU64(XXH3_64bits(m_bytes.data() + head, m_bytes.size() - head));
        return *this;
    }
    std::string Finish()
    {
        PutU64(m_bytes.size() + 16);
        m_bytes += "QDXEND\r\n";
        return m_bytes;
    }
    static std::string Facts(const std::vector<std::pair<std::string, std::string>>& fields,
                             const std::string& more = {})
    {
        CBlockBuilder b(0);
        b.m_bytes.clear();
        b.PutU32(uint32_t(fields.size()));
        for (const auto& [k, v] : fields) {
            b.PutU16(uint16_t(k.size()));
            b.m_bytes += k;
            b.PutU32(uint32_t(v.size()));
            b.m_bytes += v;
        }
        return b.m_bytes + more;
    }

private:
    void PutU16(uint16_t v) { m_bytes += {char(v), char(v >> 8)}; }
    void PutU32(uint32_t v) { PutU16(uint16_t(v)), PutU16(uint16_t(v >> 16)); }
    void PutU64(uint64_t v) { PutU32(uint32_t(v)), PutU32(uint32_t(v >> 32)); }
    std::string m_bytes;
};

// A hash section's contents: XXH3-128, the number of file records, the states as given.
std::string HashContents(uint64_t files, const std::string& states)
{
    std::string contents = {'\x01', 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        contents += char(files >> (8 * i));
    return contents + states;
}

// What every reader of a path found: the tree (or its counts), the block's verdict, the facts.
struct CReaderView {
    const char* name;
    bool treeRead;
    int64_t files;
    BlockVerdict verdict;
    std::optional<CVolumeFacts> facts;
    std::optional<CHashCoverage> coverage;
    std::u16string warning;
};

class CNoEvents final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry&, int64_t, int64_t) override {}
    void File(const CStreamEntry&) override {}
    void LeaveFolder() override {}
};

std::vector<CReaderView> ReadEveryWay(const std::string& path)
{
    std::vector<CReaderView> views;
    const CCatalogLoad load = LoadCatalog(path);
    views.push_back({"LoadCatalog", load.m_status == LoadStatus::loaded && load.m_pRoot, load.m_loadedFiles,
                     load.m_block.m_verdict, load.m_block.m_extras.m_facts, load.m_block.m_coverage,
                     load.m_strWarning});
    CNoEvents none;
    const CStreamOutcome streamed = StreamCatalog(path, none, ExtrasWanted::coverage);
    views.push_back({"StreamCatalog", streamed.m_status == LoadStatus::loaded, streamed.m_loadedFiles,
                     streamed.m_block.m_verdict, streamed.m_block.m_extras.m_facts, streamed.m_block.m_coverage,
                     std::u16string(BlockWarningText(streamed.m_block.m_verdict))});
    const CStreamOutcome checked = CheckCatalog(path, ExtrasWanted::hashes);
    views.push_back({"CheckCatalog", checked.m_status == LoadStatus::loaded, checked.m_loadedFiles,
                     checked.m_block.m_verdict, checked.m_block.m_extras.m_facts, checked.m_block.m_coverage,
                     std::u16string(BlockWarningText(checked.m_block.m_verdict))});
    return views;
}

}  // namespace

// The tree part of a catalog with a block is, byte for byte, the bare catalog of the same
// tree, and a reader that knows only the tree's rules stops exactly where it ends.
TEST(ExtensionBlock, ReadersOfTheTreeAloneReadExactlyTheTree)
{
    CSmallTree small;
    const std::string bare = StoreBytes(small.tree.Root(), nullptr);
    const CRulesRead bareRead = CRulesReader(bare).Read();
    ASSERT_TRUE(bareRead.ok);
    EXPECT_EQ(bareRead.end, bare.size());
    EXPECT_NE(bareRead.listing.find(Utf16Le(u"d.doc")), std::string::npos);

    CCatalogExtras factsOnly;
    factsOnly.m_facts = SomeExtras().m_facts;
    CCatalogExtras hashesOnly;
    hashesOnly.m_hashes = SomeHashes();
    const struct {
        const char* what;
        CCatalogExtras extras;
    } cases[] = {{"empty block", {}}, {"facts", factsOnly}, {"hashes", hashesOnly}, {"both", SomeExtras()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string with = StoreBytes(small.tree.Root(), &c.extras);
        ASSERT_GT(with.size(), bare.size());
        EXPECT_EQ(with.substr(0, bare.size()), bare);
        const CRulesRead read = CRulesReader(with).Read();
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.end, bare.size());
        EXPECT_EQ(read.listing, bareRead.listing);
        CMemoryBlockSource source({reinterpret_cast<const uint8_t*>(with.data()), with.size()});
        EXPECT_EQ(TreeEndBeforeBlock(source), std::optional<uint64_t>(bare.size()));
    }
}

// An intact block gives back what was written, to every reader; the hashes' size is 17
// bytes at most per file, and a reader from the end needs no tree.
TEST(ExtensionBlock, IntactBlockGivesItsExtrasToEveryReader)
{
    CTempDir dir;
    CSmallTree small;
    const CCatalogExtras extras = SomeExtras();
    const std::string bare = StoreBytes(small.tree.Root(), nullptr);
    const std::string with = StoreBytes(small.tree.Root(), &extras);
    const std::string path = dir / "with.qdx";
    WriteFileBytes(path, with);

    for (const CReaderView& view : ReadEveryWay(path)) {
        SCOPED_TRACE(view.name);
        EXPECT_TRUE(view.treeRead);
        EXPECT_EQ(view.files, int64_t(SMALL_FILES));
        EXPECT_EQ(view.verdict, BlockVerdict::intact);
        EXPECT_EQ(view.warning, u"");
        ASSERT_TRUE(view.facts);
        EXPECT_EQ(view.facts->m_fields, extras.m_facts->m_fields);
        ASSERT_TRUE(view.coverage);
        EXPECT_EQ(view.coverage->m_nFiles, SMALL_FILES);
        EXPECT_EQ(view.coverage->m_nHashed, 2u);
        EXPECT_EQ(view.coverage->m_nUnreadable, 1u);
        EXPECT_EQ(view.coverage->m_nChanged, 1u);
        const std::string section = with.substr(view.coverage->m_nAt, view.coverage->m_nBytes);
        EXPECT_EQ(section.substr(0, 4), std::string("\x02\x00\x00\x00", 4)) << "not where the hash section lies";
        EXPECT_LE(section.size(), 16 + 12 + 8 + SMALL_FILES * 17);
    }

    const CStreamOutcome full = CheckCatalog(path, ExtrasWanted::hashes);
    ASSERT_TRUE(full.m_block.m_extras.m_hashes);
    EXPECT_EQ(full.m_block.m_extras.m_hashes->m_states, extras.m_hashes->m_states);
    EXPECT_EQ(full.m_block.m_extras.m_hashes->m_hashes, extras.m_hashes->m_hashes);
    EXPECT_EQ(full.m_nTreeEnd, bare.size());
    // The document keeps where the hashes lie, not the hashes.
    EXPECT_FALSE(LoadCatalog(path).m_block.m_extras.m_hashes);

    CBlockContents fromEnd;
    int error = 0;
    ASSERT_TRUE(ReadCatalogExtras(path, ExtrasWanted::facts, fromEnd, error));
    EXPECT_EQ(fromEnd.m_verdict, BlockVerdict::intact);
    ASSERT_TRUE(fromEnd.m_extras.m_facts);
    EXPECT_EQ(fromEnd.m_extras.m_facts->Get(VOLUME_LABEL), std::optional<std::string_view>("写真 2024"));
    EXPECT_FALSE(fromEnd.m_coverage) << "the facts alone were asked for";

    // A catalog without a block: no verdict, no warning, nothing from the end.
    WriteFileBytes(dir / "bare.qdx", bare);
    for (const CReaderView& view : ReadEveryWay(dir / "bare.qdx")) {
        SCOPED_TRACE(view.name);
        EXPECT_TRUE(view.treeRead);
        EXPECT_EQ(view.verdict, BlockVerdict::absent);
        EXPECT_EQ(view.warning, u"");
    }
    ASSERT_TRUE(ReadCatalogExtras(dir / "bare.qdx", ExtrasWanted::facts, fromEnd, error));
    EXPECT_EQ(fromEnd.m_verdict, BlockVerdict::absent);
}

// A block cut at any length, or with any one byte changed, leaves the tree as it was, gives
// the warning and no facts, to every reader; read from the end it gives no facts either.
TEST(ExtensionBlock, CutOrDamagedBlockLeavesTheTreeAndUsesNothingOfIt)
{
    CTempDir dir;
    CSmallTree small;
    const CCatalogExtras extras = SomeExtras();
    const std::string bare = StoreBytes(small.tree.Root(), nullptr);
    const std::string with = StoreBytes(small.tree.Root(), &extras);
    const std::string path = dir / "damaged.qdx";
    const std::u16string warning = u"拡張ブロックが壊れているため、ボリューム情報とハッシュは使いません。";

    auto expectDamaged = [&](const std::string& bytes, bool fromEndMayBeAbsent) {
        WriteFileBytes(path, bytes);
        for (const CReaderView& view : ReadEveryWay(path)) {
            SCOPED_TRACE(view.name);
            EXPECT_TRUE(view.treeRead);
            EXPECT_EQ(view.files, int64_t(SMALL_FILES));
            EXPECT_EQ(view.verdict, BlockVerdict::damaged);
            EXPECT_EQ(view.warning, warning);
            EXPECT_FALSE(view.facts);
            EXPECT_FALSE(view.coverage);
        }
        CMemoryBlockSource source({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        const CBlockContents fromEnd = ReadExtensionBlockFromEnd(source, ExtrasWanted::coverage);
        EXPECT_NE(fromEnd.m_verdict, BlockVerdict::intact);
        if (!fromEndMayBeAbsent) {
            EXPECT_EQ(fromEnd.m_verdict, BlockVerdict::damaged);
        }
        EXPECT_FALSE(fromEnd.m_extras.m_facts);
    };
    for (size_t length = bare.size() + 1; length < with.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length));
        expectDamaged(with.substr(0, length), true);
        if (HasFailure())
            return;
    }
    const size_t trailerMagic = with.size() - 8;
    for (size_t at = bare.size(); at < with.size(); ++at) {
        for (const uint8_t flip : {uint8_t(0x01), uint8_t(0xFF)}) {
            SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(flip));
            std::string bytes = with;
            bytes[at] = char(bytes[at] ^ flip);
            expectDamaged(bytes, at >= trailerMagic);
            if (HasFailure())
                return;
        }
    }
}

// What a later writer may add is skipped: a section of an unknown kind, bytes at the end of
// a known section in a newer minor version. A newer major version is not read, with its own
// warning; the tree is read in every case.
TEST(ExtensionBlock, LaterKindsAndVersions)
{
    CTempDir dir;
    CSmallTree small;
    const std::string bare = StoreBytes(small.tree.Root(), nullptr);
    const std::string facts = CBlockBuilder::Facts({{"uuid", "1234-ABCD"}, {"type", "vfat"}});
    const std::string factsAndMore = CBlockBuilder::Facts({{"uuid", "1234-ABCD"}, {"type", "vfat"}}, "later");
    const struct {
        const char* what;
        std::string block;
        BlockVerdict verdict;
        bool facts;
    } cases[] = {
        {"unknown kinds around the facts",
         CBlockBuilder(bare.size()).Section(77, "archive members").Section(1, facts).Section(3, "").Finish(),
         BlockVerdict::intact, true},
        {"newer minor, longer facts", CBlockBuilder(bare.size(), 1, 4).Section(1, factsAndMore).Finish(),
         BlockVerdict::intact, true},
        {"minor 0, longer facts", CBlockBuilder(bare.size()).Section(1, factsAndMore).Finish(), BlockVerdict::damaged,
         false},
        {"an unknown hash algorithm",
         CBlockBuilder(bare.size()).Section(2, std::string(12, '\x07')).Section(1, facts).Finish(),
         BlockVerdict::intact, true},
        {"newer major", CBlockBuilder(bare.size(), 2, 0).Section(1, facts).Finish(), BlockVerdict::newer, false},
        {"major 0", CBlockBuilder(bare.size(), 0, 0).Section(1, facts).Finish(), BlockVerdict::damaged, false},
        {"two facts sections", CBlockBuilder(bare.size()).Section(1, facts).Section(1, facts).Finish(),
         BlockVerdict::damaged, false},
        {"a tree end that is not the tree's", CBlockBuilder(bare.size() + 1).Section(1, facts).Finish(),
         BlockVerdict::damaged, false},
        {"more facts than any writer's",
         CBlockBuilder(bare.size())
             .Section(1, CBlockBuilder::Facts(std::vector<std::pair<std::string, std::string>>(MAX_FACT_FIELDS + 1)))
             .Finish(),
         BlockVerdict::damaged, false},
        {"facts promising more than they hold",
         CBlockBuilder(bare.size()).Section(1, std::string("\xff\xff\xff\xff", 4)).Finish(), BlockVerdict::damaged,
         false},
        {"hash states for more files than the tree",
         CBlockBuilder(bare.size()).Section(2, HashContents(5, std::string(5, '\0'))).Finish(), BlockVerdict::damaged,
         false},
        {"hash states promising 2^60 files",
         CBlockBuilder(bare.size()).Section(2, HashContents(uint64_t(1) << 60, "")).Finish(), BlockVerdict::damaged,
         false},
        {"a state of no known value",
         CBlockBuilder(bare.size()).Section(2, HashContents(4, std::string("\0\0\0\x09", 4))).Finish(),
         BlockVerdict::damaged, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir / "later.qdx", bare + c.block);
        for (const CReaderView& view : ReadEveryWay(dir / "later.qdx")) {
            SCOPED_TRACE(view.name);
            EXPECT_TRUE(view.treeRead);
            EXPECT_EQ(view.verdict, c.verdict);
            EXPECT_EQ(view.warning, BlockWarningText(c.verdict));
            ASSERT_EQ(bool(view.facts), c.facts);
            if (c.facts) {
                EXPECT_EQ(view.facts->Get(VOLUME_UUID), std::optional<std::string_view>("1234-ABCD"));
                EXPECT_EQ(view.facts->m_fields.size(), 2u);
            }
            EXPECT_FALSE(view.coverage);
        }
    }
    EXPECT_NE(BlockWarningText(BlockVerdict::newer), BlockWarningText(BlockVerdict::damaged));
}

// A hand-built block and the writer's agree byte for byte: the page's description is the
// writer's format.
TEST(ExtensionBlock, WriterWritesTheDescribedBytes)
{
    CSmallTree small;
    CCatalogExtras extras;
    extras.m_facts.emplace();
    extras.m_facts->Set("uuid", "1234-ABCD");
    extras.m_facts->Set("type", "vfat");
    const std::string bare = StoreBytes(small.tree.Root(), nullptr);
    const std::string with = StoreBytes(small.tree.Root(), &extras);
    const std::string facts = CBlockBuilder::Facts({{"uuid", "1234-ABCD"}, {"type", "vfat"}});
    EXPECT_EQ(with.substr(bare.size()), CBlockBuilder(bare.size()).Section(1, facts).Finish());
}

// The writer behind a scan writes the same catalog as StoreCatalog, block included; one
// that is not given extras writes the bare format.
TEST(ExtensionBlock, WriterBehindTheScanWritesTheSameBlock)
{
    CTempDir dir;
    const std::string target = dir / "t";
    MakeDir(target);
    MakeDir(target + "/sub");
    MakeFile(target + "/sub/x", 3);
    MakeFile(target + "/y", 1);
    const CCatalogExtras extras = [] {
        CCatalogExtras e;
        e.m_facts.emplace();
        e.m_facts->Set("host", "box");
        e.m_hashes.emplace();
        e.m_hashes->m_states = {HashState::none, HashState::unreadable};
        return e;
    }();
    for (const CCatalogExtras* given : {static_cast<const CCatalogExtras*>(nullptr), &extras}) {
        SCOPED_TRACE(given ? "with extras" : "bare");
        const int fd = ::memfd_create("streamed", MFD_CLOEXEC);
        CFolderInfo root;
        CScanReport report;
        {
            CCatalogWriter writer(fd, "streamed", nullptr, nullptr, 64);
            CScanOptions options;
            options.m_nThreads = 1;
            options.m_pListener = &writer;
            ScanFolder(root, target, &report, &options);
            writer.Complete({report.m_folders, report.m_files}, given);
        }
        std::string streamed(size_t(::lseek(fd, 0, SEEK_END)), '\0');
        ASSERT_EQ(::pread(fd, streamed.data(), streamed.size(), 0), ssize_t(streamed.size()));
        ::close(fd);
        std::vector<uint8_t> sink;
        {
            CArchive ar(sink);
            StoreCatalog(ar, {report.m_folders, report.m_files}, root, given);
            ar.Flush();
        }
        EXPECT_EQ(streamed, ToString(sink));
    }
}

// A catalog given as a stream keeps its block through the copy.
TEST(ExtensionBlock, StreamCopyKeepsTheBlock)
{
    CSmallTree small;
    const CCatalogExtras extras = SomeExtras();
    const std::string with = StoreBytes(small.tree.Root(), &extras);
    {
        CPipeFeed pipe(with);
        const CCatalogLoad load = LoadCatalog(pipe.Path());
        EXPECT_EQ(load.m_status, LoadStatus::loaded);
        EXPECT_EQ(load.m_block.m_verdict, BlockVerdict::intact);
        ASSERT_TRUE(load.m_block.m_extras.m_facts);
        EXPECT_EQ(load.m_block.m_extras.m_facts->m_fields, extras.m_facts->m_fields);
    }
    CPipeFeed pipe(with);
    const CStreamOutcome streamed = CheckCatalog(pipe.Path(), ExtrasWanted::coverage);
    EXPECT_EQ(streamed.m_block.m_verdict, BlockVerdict::intact);

    // An empty folder's save: the tree is far shorter than the longest its header allows,
    // but facts with a long path are longer than that slack.
    CFolderInfo empty;
    CCatalogExtras facts;
    facts.m_facts.emplace().Set(std::string(VOLUME_TARGET), "/" + std::string(2000, 'p'));
    std::vector<uint8_t> sink;
    {
        CArchive ar(sink);
        StoreCatalog(ar, {}, empty, &facts);
        ar.Flush();
    }
    CPipeFeed emptyPipe(ToString(sink));
    const CCatalogLoad load = LoadCatalog(emptyPipe.Path());
    EXPECT_EQ(load.m_status, LoadStatus::loaded);
    EXPECT_EQ(load.m_block.m_verdict, BlockVerdict::intact);
}

// Facts beyond what a reader takes (a value over the section's size, more facts than its
// count allows) are left out by the writer, never written into a block no reader takes.
TEST(ExtensionBlock, WriterLeavesOutFactsNoReaderTakes)
{
    CSmallTree small;
    CCatalogExtras extras;
    extras.m_facts.emplace();
    extras.m_facts->Set("huge", std::string(MAX_FACTS_BYTES, 'x'));
    for (uint32_t i = 0; i < MAX_FACT_FIELDS + 50; ++i)
        extras.m_facts->Set("k" + std::to_string(i), "v");
    const std::string with = StoreBytes(small.tree.Root(), &extras);
    CMemoryBlockSource source({reinterpret_cast<const uint8_t*>(with.data()), with.size()});
    const CBlockContents block = ReadExtensionBlockFromEnd(source, ExtrasWanted::coverage);
    ASSERT_EQ(block.m_verdict, BlockVerdict::intact);
    ASSERT_TRUE(block.m_extras.m_facts);
    EXPECT_EQ(block.m_extras.m_facts->m_fields.size(), MAX_FACT_FIELDS);
    EXPECT_FALSE(block.m_extras.m_facts->Get("huge"));
    EXPECT_EQ(block.m_extras.m_facts->Get("k0"), std::optional<std::string_view>("v"));
}
