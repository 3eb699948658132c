// What must hold whatever the rest of the answer: one catalog file under several names is
// one catalog; a catalog that cannot be read is named and the others are answered; a
// damaged extension block leaves its files unhashed; the copies' path by the path bar's
// rules; the top holders' order; a cancel before the start.
#include "CatalogSet.h"
#include "CopyFinder.h"
#include "DuplicateFinder.h"
#include "ExtensionBlock.h"
#include "NameCodec.h"
#include "ProgressCounters.h"

#include <gtest/gtest.h>

#include <optional>

using namespace dupestest;

namespace {

// All files here share one time, so without hashes a pair is decided by name and size.
constexpr uint64_t T = 133000000000000000ull;

MFile File(std::u16string name, uint64_t size, HashState state = HashState::hashed, uint8_t hash = 1)
{
    return {std::move(name), size, T, FILE_ATTRIBUTE_NORMAL, state, hash};
}

// \a.txt and \Docs\b.txt, one content; and a catalog with \a.txt of that content.
MTree TwoOfOne(BlockKind block = BlockKind::hashes)
{
    // The record for \Docs\b.txt comes before the one for \a.txt, since subfolders are stored
    // before a folder's own files. This is why the expected groups name b.txt first.
    return {{u"", {{u"Docs", {}, {File(u"b.txt", 100)}}}, {File(u"a.txt", 100)}}, block};
}
// This file equals \a.txt of TwoOfOne in name, size, time and hash, so the two match with or
// without hashes. \Docs\b.txt has another name and can be matched to it by hash alone.
MTree OneOfThem() { return {{u"", {}, {File(u"a.txt", 100)}}, BlockKind::hashes}; }

MListing Stored(MTree tree, std::u16string label = u"disk")
{
    return {Listing::stored, 0, std::move(tree), std::move(label)};
}
MListing NameFor(Listing how, uint32_t of, std::u16string label = u"disk") { return {how, of, {}, std::move(label)}; }

// "kind catalog:path ..." per group; a hashed member's path ends in "*".
std::vector<std::string> Groups(const CDuplicateResult& result)
{
    // A group holds no members itself: it gives the first index and the count of a run, and the
    // result turns each index into catalog, path and hashed state. The order is kept as found, so
    // the tests check it too.
    std::vector<std::string> lines;
    for (const CDuplicateGroup& g : result.m_groups) {
        std::string line = EncodeNativeName(MatchKindText(g.m_kind));
        for (uint32_t m = g.m_firstMember; m < g.m_firstMember + g.m_members; ++m)
            line += " " + std::to_string(result.MemberCatalog(m)) + ":" + EncodeNativeName(result.MemberPath(m)) +
                    (result.MemberHashed(m) ? "*" : "");
        lines.push_back(line);
    }
    return lines;
}

// "path <- catalog:kind ..." per file, folder by folder.
std::vector<std::string> Copies(const CCopiesResult& result)
{
    // Two levels of runs are followed: a folder gives its range of files and a file its range of
    // holders. A file nobody else holds ends right after the arrow.
    std::vector<std::string> lines;
    for (const CCopiesResult::Folder& folder : result.m_folders)
        for (uint32_t i = folder.m_firstFile; i < folder.m_firstFile + folder.m_fileCount; ++i) {
            const CCopiesResult::File& f = result.m_files[i];
            std::string line = EncodeNativeName(result.FilePath(f)) + " <-";
            for (uint32_t h = f.m_firstHolder; h < f.m_firstHolder + f.m_holderCount; ++h)
                line += " " + std::to_string(result.m_holders[h].m_catalog) + ":" +
                        EncodeNativeName(MatchKindText(result.m_holders[h].m_kind));
            lines.push_back(line);
        }
    return lines;
}

// "path files bytes elsewhere catalog:bytes ..." per folder.
std::vector<std::string> Folders(const CCopiesResult& result)
{
    // The top holders are printed in the order of the result, unsorted, so that a wrong ranking
    // shows up in the comparison.
    std::vector<std::string> lines;
    for (const CCopiesResult::Folder& f : result.m_folders) {
        std::string line = EncodeNativeName(f.m_strPath) + " " + std::to_string(f.m_nFiles) + " " +
                           std::to_string(f.m_nBytes) + " " + std::to_string(f.m_nBytesElsewhere);
        for (const auto& [catalog, bytes] : f.m_top)
            line += " " + std::to_string(catalog) + ":" + std::to_string(bytes);
        lines.push_back(line);
    }
    return lines;
}

// Holds a set, its stored catalogs and the two questions that can be put to them. The catalogs
// have to be stored first, by Ask or by a direct StoreSet, because both questions read m_catalogs.
// A new object is made for every test, so a cancel set in one does not reach the next.
class DuplicatesMustHold : public ::testing::Test {
protected:
    // Meant for one call in a test, as the files are named by index in the fixture's own
    // directory. Tests that loop over cases use a directory for each case instead.
    void Ask(std::vector<MListing> listings)
    {
        m_set.m_listings = std::move(listings);
        m_catalogs = StoreSet(m_set, m_dir);
    }
    CDuplicateResult Duplicates(MatchRules rules = MatchRules::usual, bool across = false, unsigned threads = 1)
    {
        CDuplicateOptions options;
        options.m_match.m_rules = rules;
        options.m_match.m_nThreads = threads;
        options.m_bAcross = across;
        return FindDuplicates(m_catalogs, options, m_cancel, m_progress);
    }
    // An empty path asks about the whole catalog, the same as a single backslash.
    CCopiesResult CopiesOf(uint32_t subject, std::u16string path = {}, MatchRules rules = MatchRules::usual,
                           unsigned threads = 1)
    {
        CCopiesQuestion q;
        q.m_subject = subject;
        q.m_strPath = std::move(path);
        q.m_match.m_rules = rules;
        q.m_match.m_nThreads = threads;
        return FindCopies(m_catalogs, q, m_cancel, m_progress);
    }

    CTempDir m_dir;
    MCatalogSet m_set;
    std::vector<CKeyCatalog> m_catalogs;
    std::atomic<bool> m_cancel{false};
    CProgressCounters m_progress;
};

}  // namespace

TEST_F(DuplicatesMustHold, OneCatalogFileUnderSeveralNamesIsOneCatalog)
{
    // sameAs holds, for each listing, the index of the first listing of the same file, or -1 when
    // it is itself the first. In "the link before the file" the link at 0 comes first, so the
    // stored file at 2 gets 0 and its members appear under catalog 0. Copies inside the subject's
    // own file never count, whichever of its names was asked: in the first case both lines end at
    // the arrow. In the last case both files lie in one catalog, so across catalogs there is no
    // group.
    const struct {
        const char* what;
        std::vector<MListing> listings;
        bool across;
        std::vector<int32_t> sameAs;
        std::vector<std::string> groups;
        uint32_t subject;
        std::vector<std::string> copies;
    } cases[] = {
        {"the same path twice",
         {Stored(TwoOfOne()), NameFor(Listing::samePath, 0)},
         false,
         {-1, 0},
         {"確実 0:\\Docs\\b.txt* 0:\\a.txt*"},
         1,
         {"\\a.txt <-", "\\Docs\\b.txt <-"}},
        {"a symbolic link to it",
         {Stored(TwoOfOne()), NameFor(Listing::symlink, 0), Stored(OneOfThem())},
         false,
         {-1, 0, -1},
         {"確実 0:\\Docs\\b.txt* 0:\\a.txt* 2:\\a.txt*"},
         1,
         {"\\a.txt <- 2:確実", "\\Docs\\b.txt <- 2:確実"}},
        {"its path written otherwise",
         {Stored(TwoOfOne()), Stored(OneOfThem()), NameFor(Listing::respelled, 0)},
         false,
         {-1, -1, 0},
         {"確実 0:\\Docs\\b.txt* 0:\\a.txt* 1:\\a.txt*"},
         2,
         {"\\a.txt <- 1:確実", "\\Docs\\b.txt <- 1:確実"}},
        {"a hard link to it",
         {Stored(TwoOfOne()), NameFor(Listing::hardLink, 0), Stored(OneOfThem())},
         false,
         {-1, 0, -1},
         {"確実 0:\\Docs\\b.txt* 0:\\a.txt* 2:\\a.txt*"},
         0,
         {"\\a.txt <- 2:確実", "\\Docs\\b.txt <- 2:確実"}},
        {"the link before the file",
         {NameFor(Listing::symlink, 2), Stored(OneOfThem()), Stored(TwoOfOne())},
         false,
         {-1, -1, 0},
         {"確実 0:\\Docs\\b.txt* 0:\\a.txt* 1:\\a.txt*"},
         2,
         {"\\a.txt <- 1:確実", "\\Docs\\b.txt <- 1:確実"}},
        {"another label, across catalogs only",
         {Stored(TwoOfOne(), u"A"), NameFor(Listing::samePath, 0, u"B")},
         true,
         {-1, 0},
         {},
         0,
         {"\\a.txt <-", "\\Docs\\b.txt <-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own directory: symlink and link fail when the name already exists,
        // and the cases reuse the same names.
        CTempDir dir;
        m_set.m_listings = c.listings;
        m_catalogs = StoreSet(m_set, dir);
        const CDuplicateResult dupes = Duplicates(MatchRules::usual, c.across);
        // A repeated file is reported as sameAs and not as a problem, which the next check
        // confirms.
        EXPECT_EQ(dupes.m_taken.m_sameAs, c.sameAs);
        EXPECT_TRUE(dupes.m_taken.m_problems.empty());
        EXPECT_EQ(Groups(dupes), c.groups);
        // The subject is often the alias and not the first listing, so the question has to reach
        // the file behind the name.
        const CCopiesResult copies = CopiesOf(c.subject);
        EXPECT_EQ(copies.m_taken.m_sameAs, c.sameAs);
        EXPECT_TRUE(copies.m_bFound);
        EXPECT_EQ(Copies(copies), c.copies);
    }
}

TEST_F(DuplicatesMustHold, ACatalogThatCannotBeReadIsNamedAndTheOthersAnswered)
{
    // An empty file is not in this table, because it is read as an empty catalog and not reported.
    const struct {
        const char* what;
        Listing how;
    } cases[] = {{"missing", Listing::missing}, {"cut short", Listing::cutShort}, {"a text", Listing::text}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        // The bad catalog stands in the middle, so the answers also show that the indexes of the
        // others do not close up: the last one is still 2. Its tree is used by the cut-short case
        // alone.
        m_set.m_listings = {Stored(TwoOfOne()), {c.how, 0, TwoOfOne(), u"bad"}, Stored(OneOfThem())};
        m_catalogs = StoreSet(m_set, dir);
        const CDuplicateResult dupes = Duplicates();
        // This is an ASSERT because the next lines read element 0, which must exist.
        ASSERT_EQ(dupes.m_taken.m_problems.size(), 1u);
        EXPECT_EQ(dupes.m_taken.m_problems[0].m_catalog, 1u);
        EXPECT_FALSE(dupes.m_taken.m_problems[0].m_strMessage.empty());
        EXPECT_EQ(Groups(dupes), std::vector<std::string>{"確実 0:\\Docs\\b.txt* 0:\\a.txt* 2:\\a.txt*"});

        const CCopiesResult copies = CopiesOf(0);
        ASSERT_EQ(copies.m_taken.m_problems.size(), 1u);
        EXPECT_EQ(copies.m_taken.m_problems[0].m_catalog, 1u);
        EXPECT_EQ(Copies(copies), (std::vector<std::string>{"\\a.txt <- 2:確実", "\\Docs\\b.txt <- 2:確実"}));

        // Asked about itself: named, and nothing else.
        const CCopiesResult itself = CopiesOf(1);
        // Here at least one problem is required, not exactly one; the first has to name the
        // subject.
        ASSERT_FALSE(itself.m_taken.m_problems.empty());
        EXPECT_EQ(itself.m_taken.m_problems[0].m_catalog, 1u);
        EXPECT_FALSE(itself.m_taken.m_problems[0].m_strMessage.empty());
        EXPECT_FALSE(itself.m_bFound);
        EXPECT_TRUE(itself.m_folders.empty());
        EXPECT_TRUE(itself.m_files.empty());
    }
}

// The hash section unusable: the catalog's files are read as unhashed, and it is no problem.
TEST_F(DuplicatesMustHold, ADamagedExtensionBlockLeavesItsFilesUnhashed)
{
    // With the hashes gone, \a.txt still pairs with the other catalog's \a.txt by name, size and
    // time, but as the weaker kind, and the star stays on catalog 1 alone. \Docs\b.txt was tied to
    // them by its hash, so it drops out. Under the content rules nothing is left, as one side of
    // each pair has no hash.
    const struct {
        BlockKind block;
        MatchRules rules;
        std::vector<std::string> groups;
        std::vector<std::string> copies;
    } cases[] = {
        {BlockKind::hashes,
         MatchRules::usual,
         {"確実 0:\\Docs\\b.txt* 0:\\a.txt* 1:\\a.txt*"},
         {"\\a.txt <- 1:確実", "\\Docs\\b.txt <- 1:確実"}},
        {BlockKind::damagedHashes,
         MatchRules::usual,
         {"推定 0:\\a.txt 1:\\a.txt*"},
         {"\\a.txt <- 1:推定", "\\Docs\\b.txt <-"}},
        {BlockKind::damagedHashes, MatchRules::content, {}, {"\\a.txt <-", "\\Docs\\b.txt <-"}},
        {BlockKind::factsOnly,
         MatchRules::usual,
         {"推定 0:\\a.txt 1:\\a.txt*"},
         {"\\a.txt <- 1:推定", "\\Docs\\b.txt <-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.block));
        SCOPED_TRACE(int(c.rules));
        CTempDir dir;
        m_set.m_listings = {Stored(TwoOfOne(c.block)), Stored(OneOfThem())};
        m_catalogs = StoreSet(m_set, dir);
        const CDuplicateResult dupes = Duplicates(c.rules);
        EXPECT_TRUE(dupes.m_taken.m_problems.empty());
        // The damaged block is said once, for its catalog.
        const bool damaged = c.block == BlockKind::damagedHashes;
        // An intact block without a hash section gives no warning, so factsOnly expects none
        // though its groups are those of the damaged case.
        ASSERT_EQ(dupes.m_taken.m_warnings.size(), damaged ? 1u : 0u);
        if (damaged) {
            EXPECT_EQ(dupes.m_taken.m_warnings[0].m_catalog, 0u);
            EXPECT_EQ(dupes.m_taken.m_warnings[0].m_strMessage, BlockWarningText(BlockVerdict::damaged));
        }
        EXPECT_EQ(Groups(dupes), c.groups);
        // The second question reads the same files again and has to report the damage on its own.
        const CCopiesResult copies = CopiesOf(0, {}, c.rules);
        EXPECT_TRUE(copies.m_taken.m_problems.empty());
        EXPECT_EQ(copies.m_taken.m_warnings.size(), damaged ? 1u : 0u);
        EXPECT_EQ(Copies(copies), c.copies);
    }
}

// \c.txt, \Photos\b.jpg, \Photos\2019\a.jpg, B.JPG, e.txt (empty) and E.txt, none hashed;
// another catalog holds b.jpg and c.txt. A name in last place is a file of the folder
// reached (the first one equal to it without case), never one further down.
TEST_F(DuplicatesMustHold, TheCopiesPathFollowsThePathBarsRules)
{
    auto file = [](std::u16string name, uint64_t size) { return File(std::move(name), size, HashState::none); };
    // The order and the sizes matter here. e.txt stands before E.txt and is empty, so asking for
    // e.txt finds a file but lists no copies. B.JPG has 50 bytes and the b.jpg one level up has
    // 200, so only the upper one matches the other catalog.
    MFolder y2019{u"2019", {}, {file(u"a.jpg", 100), file(u"B.JPG", 50), file(u"e.txt", 0), file(u"E.txt", 10)}};
    MTree subject{{u"", {{u"Photos", {y2019}, {file(u"b.jpg", 200)}}}, {file(u"c.txt", 300)}}, BlockKind::bare};
    MTree other{{u"", {}, {file(u"b.jpg", 200), file(u"c.txt", 300)}}, BlockKind::bare};
    Ask({Stored(subject), Stored(other)});
    // These lines are shared by several cases. A folder's own files come first, then those of its
    // subfolders, so each larger answer is a line or more put before the smaller one.
    const std::vector<std::string> in2019{"\\Photos\\2019\\a.jpg <-", "\\Photos\\2019\\B.JPG <-",
                                          "\\Photos\\2019\\E.txt <-"};
    std::vector<std::string> inPhotos{"\\Photos\\b.jpg <- 1:推定"};
    inPhotos.insert(inPhotos.end(), in2019.begin(), in2019.end());
    std::vector<std::string> whole{"\\c.txt <- 1:推定"};
    whole.insert(whole.end(), inPhotos.begin(), inPhotos.end());
    using Lines = std::vector<std::string>;
    // Folder totals include everything below and leave out empty files. The top has 300 + 200 +
    // 100 + 50 + 10 = 660 bytes in 5 files, of which c.txt and b.jpg, 500 bytes, are also in
    // catalog 1. \Photos has 360 bytes with 200 held elsewhere, and 2019 has 160 with none, so it
    // names no holder.
    const struct {
        const char16_t* path;
        bool found;
        bool file;
        std::optional<Lines> folders;  // nothing: not looked at
        Lines copies;
    } cases[] = {
        {u"", true, false, Lines{"\\ 5 660 500 1:500", "\\Photos\\ 4 360 200 1:200", "\\Photos\\2019\\ 3 160 0"},
         whole},
        {u"\\", true, false, std::nullopt, whole},
        {u"\\Photos", true, false, Lines{"\\Photos\\ 4 360 200 1:200", "\\Photos\\2019\\ 3 160 0"}, inPhotos},
        {u"\\Photos\\2019", true, false, Lines{"\\Photos\\2019\\ 3 160 0"}, in2019},
        {u"\\photos\\2019\\", true, false, Lines{"\\Photos\\2019\\ 3 160 0"}, in2019},
        {u"\\Photos\\b.jpg", true, true, std::nullopt, {"\\Photos\\b.jpg <- 1:推定"}},
        {u"\\PHOTOS\\B.JPG", true, true, std::nullopt, {"\\Photos\\b.jpg <- 1:推定"}},
        {u"\\Photos\\2019\\b.jpg", true, true, std::nullopt, {"\\Photos\\2019\\B.JPG <-"}},
        {u"\\Photos\\2019\\e.txt", true, true, std::nullopt, {}},  // an empty file, left out
        {u"\\Photos\\nothing", false, false, Lines{}, {}},
        {u"\\nothing\\2019", false, false, Lines{}, {}},
        {u"\\c.txt\\x", false, false, Lines{}, {}},
    };
    // found and file are checked apart: a path to an empty file is found and names a file though
    // its list is empty, while a path that leads on through c.txt is not found.
    for (const auto& c : cases) {
        SCOPED_TRACE(EncodeNativeName(c.path));
        // Every path is asked with one thread and with eight, as the split of the work must not
        // change the answer or its order.
        for (const unsigned threads : {1u, 8u}) {
            const CCopiesResult copies = CopiesOf(0, c.path, MatchRules::usual, threads);
            EXPECT_EQ(copies.m_bFound, c.found);
            EXPECT_EQ(copies.m_bNamesAFile, c.file);
            // An absent value skips the check, while an empty list demands that no folder is
            // returned.
            if (c.folders) {
                EXPECT_EQ(Folders(copies), *c.folders);
            }
            EXPECT_EQ(Copies(copies), c.copies);
        }
    }
}

// The catalogs holding the most bytes of a folder, at most three: of equal bytes, the one
// asked first comes first, with any number of threads.
TEST_F(DuplicatesMustHold, TopHoldersComeMostBytesFirstThenInTheOrderAsked)
{
    // Every catalog here is a single top folder without hashes, so the matches rest on name, size
    // and time.
    auto tree = [](std::vector<MFile> files) { return MTree{{u"", {}, std::move(files)}, BlockKind::bare}; };
    // p1 and p2 have the same size on purpose: their holders tie, while the different names keep
    // the two from matching each other.
    const MFile p1 = File(u"p1", 100, HashState::none);
    const MFile p2 = File(u"p2", 100, HashState::none);
    const MFile p3 = File(u"p3", 50, HashState::none);
    const MFile p4 = File(u"p4", 10, HashState::none);
    // Catalog 0 is the subject with 260 bytes. Catalog 1 holds 10 of them, catalogs 2 and 3 hold
    // 100 each, and catalog 4 holds 50 + 10 = 60.
    Ask({Stored(tree({p1, p2, p3, p4})), Stored(tree({p4})), Stored(tree({p2})), Stored(tree({p1})),
         Stored(tree({p3, p4}))});
    for (const unsigned threads : {1u, 8u}) {
        const CCopiesResult copies = CopiesOf(0, {}, MatchRules::usual, threads);
        // Catalogs 2 and 3 tie and keep the order asked, 4 follows, and 1 is dropped as the
        // fourth. p4 is held by two catalogs but counts once in the bytes held elsewhere, which
        // are 260 and not 270.
        EXPECT_EQ(Folders(copies), std::vector<std::string>{"\\ 4 260 260 2:100 3:100 4:60"});
    }
}

TEST_F(DuplicatesMustHold, ACancelBeforeTheStartIsSaid)
{
    // The catalogs are real and readable, so nothing but the cancel can stop the questions.
    Ask({Stored(TwoOfOne()), Stored(OneOfThem())});
    // The flag is set before either call and stays set, so both questions meet it at once.
    m_cancel = true;
    EXPECT_TRUE(Duplicates().m_bCancelled);
    EXPECT_TRUE(CopiesOf(0).m_bCancelled);
}
