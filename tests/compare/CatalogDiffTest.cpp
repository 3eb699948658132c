// The comparison of two catalogs against an oracle that knows nothing of trees or streams:
// two flat maps path -> record, compared key by key.
#include "CatalogDiff.h"
#include "StreamPairDiff.h"
#include "CatalogModel.h"
#include "PathOrder.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace catalogmodel;
using namespace testtree;

namespace {
// The one form to which both the oracle's answer and the program's result are reduced, so that a
// single vector comparison checks kinds, paths, sizes and order together.
struct Line {
    DiffKind kind;
    std::u16string path, oldPath;
    uint64_t before, after;  // sizes (a folder's: its total); 0 for a side it lacks
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l)
{
    // Code units outside printable ASCII appear as decimal numbers, so the name x, U+0001, y
    // prints as x<1>y and a surrogate pair as two numbers.
    auto shown = [](const std::u16string& s) {
        std::string out;
        for (char16_t u : s)
            out += u >= 0x20 && u < 0x7F ? std::string(1, char(u)) : "<" + std::to_string(unsigned(u)) + ">";
        return out;
    };
    const std::string path = shown(l.path), old = shown(l.oldPath);
    return os << char(DiffKindSymbol(l.kind)) << " [" << path << "] [" << old << "] " << l.before << " " << l.after;
}

// The path order spelled out: names one by one, each as its code points.
std::vector<std::vector<char32_t>> Components(const std::u16string& path)
{
    // Starts with one empty name, so "\a" gives {"", "a"}, "\a\" gives {"", "a", ""} and "\a\z"
    // gives {"", "a", "z"}. Vector comparison then puts a folder and everything below it before
    // "\a b", because the name "a" is a prefix of "a b".
    std::vector<std::vector<char32_t>> out(1);
    for (size_t i = 0; i < path.size(); ++i) {
        const char16_t u = path[i];
        if (u == u'\\') {
            out.emplace_back();
        } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] < 0xE000) {
            // U+1D11E is stored as D834 DD1E: 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E. Joined
            // this way it sorts after U+FF21, while its first code unit alone would sort before
            // it.
            out.back().push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (path[i + 1] - 0xDC00));
            ++i;
        } else {
            // A surrogate without its partner stands for itself.
            out.back().push_back(u);
        }
    }
    return out;
}

// Meant for file paths: a folder's path ends in the separator and would give an empty name.
std::u16string NameOf(const std::u16string& path) { return path.substr(path.rfind(u'\\') + 1); }

std::vector<Line> Oracle(const MFolder& oldTree, const MFolder& newTree, const CDiffOptions& options)
{
    // Folder keys end in a separator and file keys do not, so a file replaced by a folder of the
    // same name is one removal and one addition, never a change.
    const auto a = Flat(oldTree), b = Flat(newTree);
    std::vector<Line> lines;
    for (const auto& [path, e] : a)
        if (!b.count(path))
            lines.push_back({DiffKind::removed, path, {}, e.record.size, 0});
    for (const auto& [path, e] : b) {
        const auto it = a.find(path);
        if (it == a.end()) {
            lines.push_back({DiffKind::added, path, {}, 0, e.record.size});
            continue;
        }
        const MFile& x = it->second.record;
        const MFile& y = e.record;
        const bool attrs = options.m_bAttributes && (x.attributes != y.attributes || x.creationTime != y.creationTime);
        const bool changed = e.folder ? (options.m_bTotals && x.size != y.size) || attrs
                                      : x.size != y.size || x.writeTime != y.writeTime || attrs;
        if (changed)
            lines.push_back({DiffKind::changed, path, {}, x.size, y.size});
    }
    // The lines come from two passes over maps that order by code unit, so they must be sorted
    // anew. Paths are unique, which leaves no ties.
    std::sort(lines.begin(), lines.end(),
              [](const Line& l, const Line& r) { return Components(l.path) < Components(r.path); });
    if (!options.m_bMoves)
        return lines;
    // Removed lines used up by a move are only marked here, because erasing them would shift the
    // indexes the loops rely on.
    std::vector<bool> gone(lines.size());
    // Added files are taken in path order, and each gets the first removed file still free. If
    // \a\f and \b\f vanish and \c\f and \d\f appear with equal size and write time, c pairs with a
    // and d with b.
    for (Line& added : lines) {
        if (added.kind != DiffKind::added || added.path.back() == u'\\')
            continue;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& r = lines[i];
            if (gone[i] || r.kind != DiffKind::removed || r.path.back() == u'\\' ||
                NameOf(r.path) != NameOf(added.path))
                continue;
            // Attributes and creation time play no part in recognising a move.
            if (a.at(r.path).record.size != b.at(added.path).record.size ||
                a.at(r.path).record.writeTime != b.at(added.path).record.writeTime)
                continue;
            gone[i] = true;
            // The move takes the place of the added line and keeps its path, so the list stays
            // sorted without a second sort.
            added = {DiffKind::moved, added.path, r.path, r.before, added.after};
            break;
        }
    }
    std::vector<Line> kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!gone[i])
            kept.push_back(lines[i]);
    return kept;
}

std::vector<Line> Lines(const CDiffResult& result)
{
    std::vector<Line> lines;
    for (const CDiffEntry& e : result.m_entries) {
        // The side an entry lacks is set to 0 here, as the oracle does, so the comparison does not
        // depend on what the entry holds there.
        const uint64_t before = e.kind == DiffKind::added ? 0 : e.before.size;
        const uint64_t after = e.kind == DiffKind::removed ? 0 : e.after.size;
        lines.push_back({e.kind, e.path, e.oldPath, before, after});
    }
    return lines;
}

// Each option on its own and all together.
const CDiffOptions OPTION_CASES[] = {
    {}, {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true},
};

// Random trees, random edits, each option set, with either catalog as the tree: the
// comparison gives exactly the oracle's lines, in the same order, each path once.
TEST(CatalogDiff, MatchesTheOracleOnRandomEdits)
{
    CTempDir dir;
    const std::string oldPath = dir / "old.qdx", newPath = dir / "new.qdx";
    for (unsigned seed = 1; seed <= 150; ++seed) {
        CRandomCatalogs random(seed);
        // Up to 15 folders and 39 files are tried; a name already taken in the chosen folder adds
        // nothing, so trees are often smaller.
        const MFolder before = random.Tree(int(random.Rng()() % 16), int(random.Rng()() % 40));
        // The model holds its maps by value, so this is a deep copy and the edits leave the old
        // tree alone.
        MFolder after = before;
        random.Edit(after, 1 + int(random.Rng()() % 12));
        random.Store(before, oldPath);
        random.Store(after, newPath);
        CCatalogLoad oldLoad = LoadCatalog(oldPath), newLoad = LoadCatalog(newPath);
        ASSERT_EQ(oldLoad.m_status, LoadStatus::loaded);
        ASSERT_EQ(newLoad.m_status, LoadStatus::loaded);
        for (const CDiffOptions& options : OPTION_CASES) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " attrs " << options.m_bAttributes << " totals "
                                            << options.m_bTotals << " moves " << options.m_bMoves);
            const std::vector<Line> expected = Oracle(before, after, options);
            // The tree in memory is the old side here and the new side in the next call, with the
            // other catalog read from its file. Both must report in the direction old to new.
            const CDiffResult treeOld = DiffTreeWithCatalog(oldLoad.m_pRoot.get(), TreeSide::oldSide, newPath, options);
            const CDiffResult treeNew = DiffTreeWithCatalog(newLoad.m_pRoot.get(), TreeSide::newSide, oldPath, options);
            ASSERT_EQ(treeOld.m_status, LoadStatus::loaded);
            EXPECT_EQ(Lines(treeOld), expected);
            EXPECT_EQ(Lines(treeNew), expected);
            EXPECT_EQ(Lines(DiffCatalogs(oldPath, newPath, options)), expected);
            // A move uses up two paths: its source must not also appear as a removed line, nor as
            // the source of a second move.
            std::set<std::u16string> paths;
            for (const Line& l : Lines(treeOld))
                EXPECT_TRUE(paths.insert(l.path).second && (l.oldPath.empty() || paths.insert(l.oldPath).second));
        }
    }
}

// A catalog compared with itself, and two catalogs of one tree stored in different orders.
TEST(CatalogDiff, SameContentHasNoDifferences)
{
    CTempDir dir;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        CRandomCatalogs random(seed);
        const MFolder tree = random.Tree(12, 40);
        // Both stores draw from the same running generator, which is why their shuffles differ
        // although the seed is the same.
        random.Store(tree, dir / "a.qdx");
        random.Store(tree, dir / "b.qdx");  // another shuffle of each folder
        for (const auto& [x, y] : {std::pair{"a.qdx", "a.qdx"}, std::pair{"a.qdx", "b.qdx"}}) {
            const CDiffResult r = DiffCatalogs(dir / x, dir / y, {true, true, true});
            EXPECT_EQ(r.m_status, LoadStatus::loaded);
            EXPECT_TRUE(r.m_entries.empty()) << "seed " << seed;
        }
    }
}

// A zero-length file is an empty catalog: everything of the other one is added or removed.
TEST(CatalogDiff, EmptyCatalogAgainstOne)
{
    CTempDir dir;
    CRandomCatalogs random(7);
    const MFolder tree = random.Tree(5, 12);
    random.Store(tree, dir / "full.qdx");
    WriteFileBytes(dir / "empty.qdx", "");
    // Even an empty model has the root entry "\" with size 0, so the oracle never lists the root
    // as added or removed; with m_bTotals it becomes a change between 0 and the full total.
    const MFolder none;
    for (const CDiffOptions& options : OPTION_CASES) {
        EXPECT_EQ(Lines(DiffCatalogs(dir / "empty.qdx", dir / "full.qdx", options)), Oracle(none, tree, options));
        EXPECT_EQ(Lines(DiffCatalogs(dir / "full.qdx", dir / "empty.qdx", options)), Oracle(tree, none, options));
    }
    EXPECT_TRUE(DiffCatalogs(dir / "empty.qdx", dir / "empty.qdx", {}).m_entries.empty());
}

// A damaged or missing catalog on either side, cut at every length: the reader's own
// report of that file, and no list.
TEST(CatalogDiff, DamagedInputGivesTheReadersMessage)
{
    CTempDir dir;
    CRandomCatalogs random(3);
    random.Store(random.Tree(3, 6), dir / "good.qdx");
    const std::string bytes = ReadFileBytes(dir / "good.qdx");
    const std::string cut = dir / "cut.qdx";
    // Starts at 1 because a file cut to zero length is a valid empty catalog, as the test above
    // shows.
    for (size_t length = 1; length < bytes.size(); ++length) {
        WriteFileBytes(cut, bytes.substr(0, length));
        // Loading the cut file alone gives the status and message that the comparison must repeat,
        // whichever side the file is on.
        const CCatalogLoad load = LoadCatalog(cut);
        ASSERT_NE(load.m_status, LoadStatus::loaded) << length;
        for (const auto& [a, b] : {std::pair{cut, dir / "good.qdx"}, std::pair{dir / "good.qdx", cut}}) {
            const CDiffResult r = DiffCatalogs(a, b, {});
            EXPECT_EQ(r.m_status, load.m_status) << length;
            EXPECT_EQ(r.m_strMessage, load.m_strMessage) << length;
            EXPECT_EQ(r.m_strFailedPath, cut);
            EXPECT_TRUE(r.m_entries.empty());
        }
    }
    // Both damaged: the old one's report, whichever reader came to its damage first.
    WriteFileBytes(dir / "late.qdx", bytes.substr(0, bytes.size() - 1));
    // The old catalog lacks only its last byte while the new one ends after 20, so the new one's
    // damage lies much earlier. The loop repeats the call because an outcome that depended on
    // timing could pass once by luck.
    WriteFileBytes(cut, bytes.substr(0, 20));
    for (int i = 0; i < 20; ++i) {
        const CDiffResult both = DiffCatalogs(dir / "late.qdx", cut, {});
        EXPECT_EQ(both.m_strFailedPath, dir / "late.qdx");
        EXPECT_EQ(both.m_status, LoadStatus::badFormat);
    }
    const CDiffResult missing = DiffCatalogs(dir / "good.qdx", dir / "none.qdx", {});
    EXPECT_EQ(missing.m_status, LoadStatus::fileError);
    EXPECT_EQ(missing.m_strMessage, LoadCatalog(dir / "none.qdx").m_strMessage);
}

// A stop request ends the comparison as cancelled, with no list.
TEST(CatalogDiff, StopEndsAsCancelled)
{
    CTempDir dir;
    CRandomCatalogs random(5);
    const MFolder tree = random.Tree(200, 9000);
    random.Store(tree, dir / "a.qdx");
    const CCatalogLoad load = LoadCatalog(dir / "a.qdx");
    // Set before the call, so the result does not hang on timing. The catalog is compared with
    // itself and would give an empty list anyway; the status is what proves the stop.
    const std::atomic<bool> stop{true};
    const CDiffResult r = DiffTreeWithCatalog(load.m_pRoot.get(), TreeSide::oldSide, dir / "a.qdx", {}, &stop);
    EXPECT_EQ(r.m_status, LoadStatus::cancelled);
    EXPECT_TRUE(r.m_entries.empty());
}

// The collation, by cases: the separator below every character, code points rather than
// code units, no folding.
TEST(PathOrder, NamesByCodePointFolderFirst)
{
    // In ascending order. Comparing plain code units would put "\a b" and "\a.txt" before "\a\",
    // since space and dot are below the backslash, and U+1D11E before U+FF21.
    const std::u16string ordered[] = {
        u"\\", u"\\B", u"\\a", u"\\a\\", u"\\a\\z", u"\\a b", u"\\a.txt", u"\\b", u"\\\uFF21", u"\\\U0001D11E",
    };
    // Every pair is tried in both directions, and a path against itself must not count as less.
    for (size_t i = 0; i < std::size(ordered); ++i)
        for (size_t k = 0; k < std::size(ordered); ++k)
            EXPECT_EQ(ComparePaths(ordered[i], ordered[k]) < 0, i < k) << i << " " << k;
}
}  // namespace
