// The space map's layout, headless: areas follow the sizes, siblings tile their folder's
// inner rectangle without overlapping, every row is the squarified choice, small entries
// merge into one node, zero bytes divide nothing; and the kinds and readable sizes.

#include "FolderInfo.h"
#include "TestTree.h"
#include "Treemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {
using testtree::CTestTree;

struct CSizesCase {
    const char* name;
    std::function<std::vector<uint64_t>()> sizes;
    float w, h;
    float minArea;
};

void PrintTo(const CSizesCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint64_t> Repeat(size_t n, uint64_t size) { return std::vector<uint64_t>(n, size); }

const CSizesCase SIZE_CASES[] = {
    {"equal sizes", [] { return Repeat(100, 1000); }, 400, 300, 1},
    {"equal sizes in a strip", [] { return Repeat(37, 7); }, 1000, 40, 1},
    {"one huge and many tiny",
     [] {
         std::vector<uint64_t> sizes = Repeat(10000, 1);
         sizes.insert(sizes.begin() + 500, uint64_t{1} << 40);
         return sizes;
     },
     640, 480, 4},
    {"zeros among sizes",
     [] {
         std::vector<uint64_t> sizes{0, 5, 0, 0, 900, 30, 0, 2, 0};
         return sizes;
     },
     300, 200, 1},
    {"falling sizes",
     [] {
         std::vector<uint64_t> sizes;
         for (uint64_t i = 1; i <= 300; ++i)
             sizes.push_back(1000000 / i);
         return sizes;
     },
     800, 600, 2},
    {"a million files in one folder",
     [] {
         std::vector<uint64_t> sizes(1000000);
         uint64_t x = 12345;
         for (uint64_t& s : sizes) {
             x = x * 6364136223846793005ULL + 1442695040888963407ULL;
             s = (x >> 40) % 5000000;  // some zero, most small, a spread of sizes
         }
         return sizes;
     },
     1280, 800, 12},
};

std::unique_ptr<CFolderInfo> FolderOfFiles(const std::vector<uint64_t>& sizes)
{
    CTestTree tree;
    tree.Root().ReserveFiles(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        tree.AddFile(tree.Root(), u"f" + std::u16string(1, char16_t(u'a' + i % 26)), sizes[i]);
    tree.Finish();
    return tree.Take();
}

// The worst aspect ratio of a row of areas along side.
double Worst(const std::vector<double>& areas, double side)
{
    const double sum = std::accumulate(areas.begin(), areas.end(), 0.0);
    double worst = 0;
    for (double a : areas) {
        const double length = a / (sum / side);
        const double thickness = sum / side;
        worst = std::max(worst, std::max(length / thickness, thickness / length));
    }
    return worst;
}

// Checks the children of node: sizes add up, areas follow sizes, they stay inside the inner
// rectangle, fill it, never overlap, and each row is the squarified algorithm's choice.
void ExpectChildrenTile(const CTreemapLayout& layout, uint32_t node)
{
    const CTreemapNode& parent = layout.Nodes()[node];
    const CTreemapRect inner = layout.Inner(parent);
    const auto begin = layout.Nodes().begin() + parent.m_nFirstChild;
    const std::vector<CTreemapNode> children(begin, begin + parent.m_nChildren);
    if (children.empty())
        return;
    double total = 0, area = 0;
    for (const CTreemapNode& c : children) {
        total += double(c.m_nSize);
        area += c.m_rect.Area();
    }
    const double tolerance = 1e-3 * inner.Area() + 0.5;
    EXPECT_NEAR(area, inner.Area(), tolerance) << "children fill the inner area";
    const double scale = inner.Area() / total;
    for (const CTreemapNode& c : children) {
        EXPECT_NEAR(c.m_rect.Area(), double(c.m_nSize) * scale, 1e-4 * double(c.m_nSize) * scale + 0.05);
        EXPECT_GE(c.m_rect.x, inner.x - 0.01f);
        EXPECT_GE(c.m_rect.y, inner.y - 0.01f);
        EXPECT_LE(c.m_rect.x + c.m_rect.w, inner.x + inner.w + 0.01f);
        EXPECT_LE(c.m_rect.y + c.m_rect.h, inner.y + inner.h + 0.01f);
        EXPECT_GT(c.m_nSize, 0u) << "a zero-byte entry gets no rectangle of its own";
    }
    // No two overlap: a sweep over the left edges.
    std::vector<size_t> order(children.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return children[a].m_rect.x < children[b].m_rect.x; });
    size_t overlaps = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const CTreemapRect& a = children[order[i]].m_rect;
        for (size_t j = i + 1; j < order.size() && children[order[j]].m_rect.x < a.x + a.w - 0.01f; ++j) {
            const CTreemapRect& b = children[order[j]].m_rect;
            if (std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y) > 0.01f)
                ++overlaps;
        }
    }
    EXPECT_EQ(overlaps, 0u);
    // The rows, from what is left of the inner rectangle: each stands along its shorter
    // side, and neither one entry fewer nor one more would have had a better worst ratio.
    double x = inner.x, y = inner.y, w = inner.w, h = inner.h;
    for (size_t i = 0; i < children.size();) {
        const bool vertical = w >= h;
        const double side = std::min(w, h);
        if (side < 0.01)
            break;  // what is left is thinner than a pixel's hundredth: float rounding rules it
        std::vector<double> row;
        size_t end = i;
        double thickness = vertical ? children[i].m_rect.w : children[i].m_rect.h;
        for (; end < children.size(); ++end) {
            const CTreemapRect& r = children[end].m_rect;
            const bool inRow = vertical ? std::abs(r.x - float(x)) < 0.01f && std::abs(r.w - float(thickness)) < 0.01f
                                        : std::abs(r.y - float(y)) < 0.01f && std::abs(r.h - float(thickness)) < 0.01f;
            if (!inRow)
                break;
            row.push_back(double(children[end].m_nSize) * scale);
        }
        ASSERT_FALSE(row.empty()) << "child " << i << " starts no row at the side that is left";
        const double sum = std::accumulate(row.begin(), row.end(), 0.0);
        EXPECT_NEAR(sum / side, thickness, 1e-3 * thickness + 0.01) << "the row runs along the shorter side";
        const double worst = Worst(row, side);
        if (row.size() > 1) {
            std::vector<double> fewer(row.begin(), row.end() - 1);
            EXPECT_LE(worst, Worst(fewer, side) * (1 + 1e-9));
        }
        if (end < children.size()) {
            std::vector<double> more = row;
            more.push_back(double(children[end].m_nSize) * scale);
            EXPECT_GE(Worst(more, side) * (1 + 1e-9), worst);
        }
        if (vertical) {
            x += thickness;
            w -= thickness;
        } else {
            y += thickness;
            h -= thickness;
        }
        i = end;
    }
}

class TreemapSizesTest : public ::testing::TestWithParam<CSizesCase> {};

TEST_P(TreemapSizesTest, AreasFollowSizesAndRowsAreSquarified)
{
    const CSizesCase& c = GetParam();
    const std::vector<uint64_t> sizes = c.sizes();
    const std::unique_ptr<CFolderInfo> root = FolderOfFiles(sizes);
    CTreemapLayout layout;
    layout.Layout(*root, c.w, c.h, {.m_minArea = c.minArea, .m_frame = 2});
    ASSERT_FALSE(layout.Empty());
    ExpectChildrenTile(layout, 0);
    // The merged node holds exactly the entries without a node of their own, zeros too.
    const CTreemapNode& top = layout.Nodes()[0];
    uint64_t merged = 0, own = 0, ownBytes = 0;
    uint32_t mergedCount = 0;
    for (uint32_t i = top.m_nFirstChild; i < top.m_nFirstChild + top.m_nChildren; ++i) {
        const CTreemapNode& n = layout.Nodes()[i];
        if (n.m_kind == NodeKind::merged) {
            merged += n.m_nSize;
            mergedCount = n.m_nMerged;
            EXPECT_EQ(n.m_pEntry, root.get());
        } else {
            own += 1;
            ownBytes += n.m_nSize;
            EXPECT_GE(n.m_rect.Area(), double(c.minArea) * (1 - 1e-4)) << "no rectangle below the minimum is drawn";
        }
    }
    EXPECT_EQ(merged + ownBytes, std::accumulate(sizes.begin(), sizes.end(), uint64_t{0}));
    if (merged > 0) {
        EXPECT_EQ(own + mergedCount, sizes.size());
    }
    // The nodes stay bounded by the area, whatever the number of entries.
    EXPECT_LE(layout.Nodes().size(), size_t(double(c.w) * c.h / c.minArea) + 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TreemapSizesTest, ::testing::ValuesIn(SIZE_CASES),
                         [](const ::testing::TestParamInfo<CSizesCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A nested tree: every folder's children tile its inner rectangle below the frame and the
// name strip, at every depth, and a point finds the deepest node holding it.
TEST(TreemapTest, NestedFoldersTileTheirInnerRectangles)
{
    CTestTree tree;
    uint64_t seed = 7;
    std::vector<CFolderInfo*> folders{&tree.Root()};
    for (int i = 0; i < 200; ++i) {
        seed = seed * 6364136223846793005ULL + 1;
        CFolderInfo& parent = *folders[(seed >> 33) % folders.size()];
        folders.push_back(&tree.AddFolder(parent, u"d"));
    }
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 6364136223846793005ULL + 1;
        tree.AddFile(*folders[(seed >> 33) % folders.size()], u"x.jpg", (seed >> 20) % 100000);
    }
    tree.AddFolder(tree.Root(), u"empty");
    tree.Finish();
    CTreemapLayout layout;
    const CTreemapOptions options{
        .m_minArea = 6, .m_frame = 2, .m_nameStrip = 12, .m_nameMinWidth = 40, .m_nameMinHeight = 30};
    layout.Layout(tree.Root(), 1000, 700, options);
    int deep = 0;
    for (uint32_t i = 0; i < layout.Nodes().size(); ++i) {
        const CTreemapNode& n = layout.Nodes()[i];
        if (n.m_nChildren == 0)
            continue;
        deep = std::max(deep, int(n.m_nDepth));
        ExpectChildrenTile(layout, i);
        const CTreemapRect inner = layout.Inner(n);
        EXPECT_GE(inner.x, n.m_rect.x);
        if (i != 0 && n.m_rect.w >= 40 && n.m_rect.h >= 30) {
            EXPECT_FLOAT_EQ(inner.y, n.m_rect.y + 2 + 12) << "a large folder has room for its name";
        }
    }
    EXPECT_GE(deep, 2);
    // The hit is the deepest node, and its rectangle holds the point.
    for (uint32_t i = 0; i < layout.Nodes().size(); i += 7) {
        const CTreemapNode& n = layout.Nodes()[i];
        if (n.m_nChildren != 0 || n.m_rect.w < 1 || n.m_rect.h < 1)
            continue;
        const float px = n.m_rect.x + n.m_rect.w / 2, py = n.m_rect.y + n.m_rect.h / 2;
        EXPECT_EQ(layout.HitTest(px, py), int(i));
    }
    EXPECT_EQ(layout.HitTest(-1, 5), -1);
    EXPECT_EQ(layout.HitTest(1000, 5), -1);
}

// Zero bytes: an empty folder, a folder of zero-byte files and a tree of nothing but those
// are laid out without dividing by zero: they keep their place as a node, with no children.
TEST(TreemapTest, ZeroBytesDivideNothing)
{
    CTestTree tree;
    CFolderInfo& empty = tree.AddFolder(tree.Root(), u"empty");
    CFolderInfo& zeros = tree.AddFolder(tree.Root(), u"zeros");
    for (int i = 0; i < 10; ++i)
        tree.AddFile(zeros, u"z.txt", 0);
    tree.Finish();
    CTreemapLayout layout;
    layout.Layout(tree.Root(), 200, 100, {});
    ASSERT_EQ(layout.Nodes().size(), 1u);
    EXPECT_EQ(layout.Nodes()[0].m_nChildren, 0u);
    layout.Layout(empty, 200, 100, {});
    ASSERT_EQ(layout.Nodes().size(), 1u);
    layout.Layout(zeros, 200, 100, {});
    ASSERT_EQ(layout.Nodes().size(), 1u);
    layout.Layout(zeros, 0, 100, {});
    EXPECT_TRUE(layout.Empty());
    EXPECT_EQ(layout.HitTest(5, 5), -1);
    EXPECT_EQ(ShareOf(0, 0), 0.0);
    EXPECT_EQ(ShareOf(5, 10), 0.5);
}

TEST(TreemapTest, KindsByExtension)
{
    const struct {
        std::u16string_view name;
        FileKind kind;
    } cases[] = {
        {u"IMG_0001.JPG", FileKind::picture}, {u"a.tar.gz", FileKind::archive},      {u"movie.mkv", FileKind::video},
        {u"song.flac", FileKind::audio},      {u"report.pdf", FileKind::document},   {u"main.cpp", FileKind::code},
        {u"Makefile", FileKind::other},       {u".bashrc", FileKind::other},         {u"trailing.", FileKind::other},
        {u"x.jpgx", FileKind::other},         {u"clip.ts", FileKind::video},         {u"lib.so", FileKind::code},
        {u"libz.so.1.2.13", FileKind::code},  {u"notes.so.txt", FileKind::document}, {u".so.1", FileKind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfFile(c.name), c.kind) << std::string(c.name.begin(), c.name.end());
    for (int k = 0; k < FILE_KIND_COUNT; ++k)
        EXPECT_FALSE(FileKindName(FileKind(k)).empty());
    EXPECT_EQ(FileKindName(FileKind::picture), u"画像");
    EXPECT_EQ(FileKindName(FileKind::other), u"その他");
}

TEST(TreemapTest, ReadableSizesAreTruncated)
{
    const struct {
        uint64_t bytes;
        std::u16string_view text;
    } cases[] = {
        {0, u"0 B"},
        {1023, u"1023 B"},
        {1024, u"1.00 KB"},
        {1535, u"1.49 KB"},
        {10 * 1024 - 1, u"9.99 KB"},
        {uint64_t(34.45 * 1024 * 1024), u"34.4 MB"},
        {1023ull << 20, u"1023 MB"},
        {(1ull << 30) * 2, u"2.00 GB"},
        {~0ull, u"15.9 EB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatReadableSize(c.bytes), c.text) << c.bytes;
}
}  // namespace
