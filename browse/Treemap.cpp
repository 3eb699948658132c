/*
 * Lays a folder tree out as nested rectangles whose areas follow the entries' sizes, and supplies
 * the file kinds and size texts that go with them. Layout puts the root into m_nodes and works
 * through m_stack; LayOutChildren gathers and sorts one folder's entries in m_items, Squarify cuts
 * them into rows, and AddChild appends the nodes. Nodes refer to each other by index, because
 * m_nodes moves as it grows, and a folder's children stand in one unbroken run, which HitTest
 * needs to descend. Nodes point into the tree, so the tree must outlive their use.
 */
#include "Treemap.h"

#include "FolderInfo.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {
// Stands in for an entry index; as the largest value it also sorts behind a real entry of equal
// size.
constexpr uint32_t MERGED = std::numeric_limits<uint32_t>::max();

// Extensions by kind, lower case, the common ones of each group. A name's extension is
// what follows its last dot (not a leading one: ".bashrc" has none).
constexpr struct {
    FileKind kind;
    // Shorter rows leave empty views at the end, which KindOfFile skips. The code row fills all 40
    // places, so one more extension there needs a larger array.
    std::u16string_view extensions[40];
} KIND_TABLE[] = {
    {FileKind::picture, {u"jpg", u"jpeg", u"png",  u"gif", u"bmp", u"tif", u"tiff", u"webp", u"heic", u"heif",
                         u"svg", u"ico",  u"xpm",  u"raw", u"cr2", u"cr3", u"nef",  u"arw",  u"dng",  u"orf",
                         u"psd", u"xcf",  u"avif", u"jxl", u"tga", u"exr", u"pbm",  u"pgm",  u"ppm",  u"svgz"}},
    {FileKind::video, {u"mp4",  u"m4v", u"mkv", u"avi", u"mov", u"wmv", u"flv", u"webm", u"mpg", u"mpeg",
                       u"m2ts", u"mts", u"ts",  u"vob", u"3gp", u"ogv", u"rm",  u"rmvb", u"asf", u"divx"}},
    {FileKind::audio,
     {u"mp3", u"wav", u"flac", u"aac", u"m4a", u"ogg", u"oga", u"opus", u"wma", u"aif", u"aiff", u"ape", u"mid",
      u"midi", u"alac", u"dsf", u"au", u"mka"}},
    {FileKind::archive,
     {u"zip",  u"gz",   u"tgz",      u"bz2", u"xz",    u"zst",  u"7z",  u"rar", u"tar", u"lz",  u"lzma",
      u"lz4",  u"z",    u"cab",      u"iso", u"img",   u"dmg",  u"deb", u"rpm", u"apk", u"jar", u"whl",
      u"pack", u"snap", u"squashfs", u"lzh", u"qcow2", u"vmdk", u"vdi", u"xpi", u"crx"}},
    {FileKind::document,
     {u"pdf", u"doc", u"docx", u"xls",   u"xlsx",    u"ppt",  u"pptx", u"odt", u"ods",  u"odp",  u"rtf", u"txt",
      u"md",  u"tex", u"epub", u"csv",   u"tsv",     u"html", u"htm",  u"xml", u"json", u"yaml", u"yml", u"djvu",
      u"ps",  u"eps", u"mobi", u"pages", u"numbers", u"key",  u"rst",  u"org", u"chm",  u"info", u"man"}},
    {FileKind::code, {u"c",  u"h",   u"cc",    u"cpp", u"cxx",  u"hpp",  u"hh",    u"hxx", u"py",    u"pyc",
                      u"js", u"mjs", u"ts",    u"tsx", u"jsx",  u"java", u"class", u"go",  u"rs",    u"rb",
                      u"pl", u"pm",  u"php",   u"sh",  u"bash", u"cs",   u"swift", u"kt",  u"scala", u"lua",
                      u"el", u"elc", u"cmake", u"mk",  u"s",    u"asm",  u"o",     u"so",  u"a",     u"qml"}},
};

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// Only text is folded, so lower must be in lower case already; characters outside A-Z must match
// exactly.
bool EqualsLower(std::u16string_view text, std::u16string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (LowerAscii(text[i]) != lower[i])
            return false;
    return true;
}

// The row's worst aspect ratio: its largest (first) and smallest (last) areas, their sum,
// laid along side.
double WorstRatio(double largest, double smallest, double sum, double side)
{
    // The row is sum / side thick and an entry area * side / sum long. Areas 1200 and 800 along a
    // side of 40 make a row 50 thick; the smaller entry is 16 long, a ratio of 3.125. Entries
    // between the two extremes cannot be worse.
    const double sum2 = sum * sum;
    const double side2 = side * side;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}
}  // namespace

FileKind KindOfFile(std::u16string_view name)
{
    // A shared library's version follows its extension: libz.so.1.2.13 is an .so.
    for (size_t so = name.find(u".so."); so != std::u16string_view::npos && so > 0; so = name.find(u".so.", so + 1)) {
        // By its last dot alone, libz.so.1 would have the extension "1". When letters follow, the
        // loop tries the next ".so.", so a.so.b.so.1 still counts as code.
        const std::u16string_view version = name.substr(so + 4);
        if (!version.empty() && version.find_first_not_of(u"0123456789.") == std::u16string_view::npos)
            return FileKind::code;
    }
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size())
        return FileKind::other;
    const std::u16string_view extension = name.substr(dot + 1);
    // ts is a video's (MPEG transport stream) before it is a script's: the first row wins.
    for (const auto& row : KIND_TABLE)
        for (std::u16string_view candidate : row.extensions)
            if (!candidate.empty() && EqualsLower(extension, candidate))
                return row.kind;
    return FileKind::other;
}

std::u16string_view FileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::picture:
        return u"画像";
    case FileKind::video:
        return u"動画";
    case FileKind::audio:
        return u"音声";
    case FileKind::archive:
        return u"アーカイブ";
    case FileKind::document:
        return u"文書";
    case FileKind::code:
        return u"プログラム";
    case FileKind::other:
        break;
    }
    return u"その他";
}

std::u16string FormatReadableSize(uint64_t bytes)
{
    static constexpr const char16_t* UNITS[] = {u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
    std::string text;
    if (bytes < 1024) {
        text = std::to_string(bytes) + " B";
    } else {
        int unit = 0;
        // Stopping at the last unit keeps the shift at 60 or less. The test uses the truncated
        // value, so 1048575 bytes stay "1023 KB".
        while (unit + 1 < int(std::size(UNITS)) && (bytes >> (10 * (unit + 1))) >= 1024)
            ++unit;
        const int shift = 10 * (unit + 1);
        const uint64_t whole = bytes >> shift;
        // The fraction's digits by integer arithmetic: truncated, never rounded up.
        const uint64_t rest = bytes & ((uint64_t{1} << shift) - 1);
        // Keeps about three digits in view: 1536 bytes become "1.50 KB", 10 to 99 units get one
        // decimal, larger values none.
        const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
        text = std::to_string(whole);
        if (decimals > 0) {
            const uint64_t scale = decimals == 2 ? 100 : 10;
            // rest < 2^shift <= 2^60: rest / 2^(shift-7) fits, and times 100 still does.
            const uint64_t fraction = ((rest >> (shift - 10)) * scale) >> 10;
            std::string digits = std::to_string(fraction);
            // Leading zeros must be put back: 1075 bytes leave a rest of 51 and a fraction of 4,
            // which has to read "1.04 KB", not "1.4 KB".
            digits.insert(0, size_t(decimals) - std::min(digits.size(), size_t(decimals)), '0');
            text += '.' + digits;
        }
        text += ' ';
        for (const char16_t* u = UNITS[unit]; *u; ++u)
            text += char(*u);
    }
    return {text.begin(), text.end()};
}

double ShareOf(uint64_t part, uint64_t whole) { return whole == 0 ? 0.0 : double(part) / double(whole); }

void CTreemapLayout::Layout(const CFolderInfo& folder, float w, float h, const CTreemapOptions& options)
{
    m_options = options;
    m_nodes.clear();
    // Written as a negation so that a NaN size is turned away too. The nodes are already cleared,
    // so HitTest then returns -1.
    if (!(w > 0) || !(h > 0))
        return;
    CTreemapNode root;
    root.m_rect = {0, 0, w, h};
    root.m_pEntry = &folder;
    root.m_nSize = uint64_t(folder.m_totalSize);
    root.m_kind = NodeKind::folder;
    m_nodes.push_back(root);
    m_stack.assign(1, 0);
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack. Each
    // folder's children are all appended before the next folder is taken, which keeps them side by
    // side in m_nodes.
    while (!m_stack.empty()) {
        const uint32_t node = m_stack.back();
        m_stack.pop_back();
        LayOutChildren(node);
    }
    m_items.clear();
    m_items.shrink_to_fit();
}

// The area left for a folder's children. With a frame of 1 and a name strip of 14, a 100 x 50
// folder large enough for its name keeps 98 x 34, starting 1 from the left and 15 from the top. If
// nothing is left, the result has zero area.
CTreemapRect CTreemapLayout::Inner(const CTreemapNode& node) const
{
    if (node.m_nDepth == 0)
        return node.m_rect;  // the shown folder's name is in the breadcrumb
    const CTreemapRect& r = node.m_rect;
    const float frame = m_options.m_frame;
    const bool named = m_options.m_nameStrip > 0 && r.w >= m_options.m_nameMinWidth && r.h >= m_options.m_nameMinHeight;
    const float strip = named ? m_options.m_nameStrip : 0;
    CTreemapRect inner{r.x + frame, r.y + frame + strip, r.w - 2 * frame, r.h - 2 * frame - strip};
    if (inner.w <= 0 || inner.h <= 0)
        return {r.x, r.y, 0, 0};
    return inner;
}

void CTreemapLayout::LayOutChildren(uint32_t node)
{
    // The cast holds because only the root and nodes of kind folder reach the stack. The reference
    // is into the tree, so it stays valid while m_nodes grows.
    const auto& folder = static_cast<const CFolderInfo&>(*m_nodes[node].m_pEntry);
    const CTreemapRect inner = Inner(m_nodes[node]);
    if (inner.Area() < m_options.m_minArea)
        return;
    // The sizes as the children give them; their sum, not the folder's stored total, is
    // what the inner area is shared out by, so the children fill it exactly.
    double total = 0;
    for (const CFolderLink& sub : folder.m_subFolders)
        total += double(uint64_t(sub->m_totalSize));
    for (const CFileInfo& file : folder.m_files)
        total += double(file.GetSize());
    if (total <= 0)
        return;  // nothing but zero-byte entries: no area to share
    // An entry below this size would get less than the minimum area.
    const double threshold = double(m_options.m_minArea) * total / inner.Area();
    m_items.clear();
    uint64_t merged = 0;
    uint32_t mergedCount = 0;
    // With a minimum area of 16, an inner area of 10000 and a total of 1000000 bytes, the
    // threshold is 1600: a file of 1500 bytes is merged. Indexes number the subfolders first, then
    // the files, as AddChild expects.
    const auto consider = [&](uint64_t size, uint32_t index) {
        if (double(size) >= threshold) {
            m_items.push_back({size, index});
        } else {
            merged += size;
            ++mergedCount;
        }
    };
    const auto subfolders = uint32_t(folder.m_subFolders.size());
    for (uint32_t i = 0; i < subfolders; ++i)
        consider(uint64_t(folder.m_subFolders[i]->m_totalSize), i);
    for (uint32_t i = 0; i < uint32_t(folder.m_files.size()); ++i)
        consider(folder.m_files[i].GetSize(), subfolders + i);
    // Added even when the sum itself is below the threshold, so the items still add up to total.
    // If only zero-byte entries were merged, there is no node for them.
    if (merged > 0)
        m_items.push_back({merged, MERGED});
    // Squarify needs the largest first, since it takes a row's first and last entries as its
    // extremes. The index breaks ties, so equal sizes keep the same places from one layout to the
    // next.
    std::sort(m_items.begin(), m_items.end(),
              [](const CItem& a, const CItem& b) { return a.size != b.size ? a.size > b.size : a.index < b.index; });
    m_nodes[node].m_nFirstChild = uint32_t(m_nodes.size());
    Squarify(node, inner, total);
    m_nodes[node].m_nChildren = uint32_t(m_nodes.size()) - m_nodes[node].m_nFirstChild;
    // The merged node remembers how many entries it stands for.
    for (uint32_t c = m_nodes[node].m_nFirstChild; c < m_nodes.size(); ++c)
        if (m_nodes[c].m_kind == NodeKind::merged)
            m_nodes[c].m_nMerged = mergedCount;
    // Merged nodes must stay off the stack: their entry is the parent folder itself, which would
    // be laid out again inside its own child.
    for (uint32_t c = m_nodes[node].m_nFirstChild; c < m_nodes.size(); ++c)
        if (m_nodes[c].m_kind == NodeKind::folder)
            m_stack.push_back(c);
}

// Fills inner row by row, each along the shorter side of what is left. It needs m_items sorted and
// total equal to their sum. For areas 1200, 800 and 400 in 60 x 40, the first entry alone has
// ratio 1.33; adding the second would give 3.125, so the row closes at 30 x 40. The next rows fill
// the remaining 30 x 40.
void CTreemapLayout::Squarify(uint32_t parent, const CTreemapRect& inner, double total)
{
    double x = inner.x, y = inner.y, w = inner.w, h = inner.h;
    const double scale = inner.Area() / total;
    const auto area = [&](size_t i) { return double(m_items[i].size) * scale; };
    const size_t n = m_items.size();
    for (size_t i = 0; i < n;) {
        const double side = std::min(w, h);
        double sum = area(i);
        double worst = WorstRatio(sum, sum, sum, side);
        size_t end = i + 1;
        for (; end < n; ++end) {
            const double next = sum + area(end);
            const double ratio = WorstRatio(area(i), area(end), next, side);
            if (ratio > worst)
                break;
            sum = next;
            worst = ratio;
        }
        const bool vertical = w >= h;  // the row stands along the left side
        // The last row takes what is left, so rounding leaves no gap at the far side.
        const double thickness = end == n ? (vertical ? w : h) : sum / side;
        double along = vertical ? y : x;
        const double limit = vertical ? y + h : x + w;
        for (size_t k = i; k < end; ++k) {
            // The row's last entry runs to the edge, so rounding in the lengths before it leaves
            // no gap there.
            const double length = k + 1 == end ? limit - along : area(k) / thickness;
            const CTreemapRect rect = vertical ? CTreemapRect{float(x), float(along), float(thickness), float(length)}
                                               : CTreemapRect{float(along), float(y), float(length), float(thickness)};
            AddChild(parent, m_items[k], rect);
            along += length;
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

void CTreemapLayout::AddChild(uint32_t parent, const CItem& item, const CTreemapRect& rect)
{
    const auto& folder = static_cast<const CFolderInfo&>(*m_nodes[parent].m_pEntry);
    CTreemapNode child;
    child.m_rect = rect;
    child.m_nSize = item.size;
    child.m_nParent = parent;
    // Held at the maximum instead of wrapping: a depth of 0 would make Inner treat the node as the
    // root.
    child.m_nDepth = uint16_t(std::min<int>(m_nodes[parent].m_nDepth + 1, UINT16_MAX));
    const auto subfolders = uint32_t(folder.m_subFolders.size());
    // Must be tested first, as MERGED is no position in either list. Otherwise, with 3 subfolders,
    // index 2 is the last subfolder and index 5 is file 2.
    if (item.index == MERGED) {
        child.m_kind = NodeKind::merged;
        child.m_pEntry = &folder;
    } else if (item.index < subfolders) {
        child.m_kind = NodeKind::folder;
        child.m_pEntry = folder.m_subFolders[item.index].get();
    } else {
        const CFileInfo& file = folder.m_files[item.index - subfolders];
        child.m_kind = NodeKind::file;
        child.m_pEntry = &file;
        child.m_fileKind = KindOfFile(file.m_findData.cFileName());
    }
    m_nodes.push_back(child);
}

// Returns the index of the deepest node at the point, or -1 outside the root or without a layout.
// A point on a folder's frame or name strip lies in none of its children and gives the folder
// itself.
int CTreemapLayout::HitTest(float x, float y) const
{
    if (m_nodes.empty() || !m_nodes[0].m_rect.Contains(x, y))
        return -1;
    uint32_t node = 0;
    for (;;) {
        const CTreemapNode& n = m_nodes[node];
        uint32_t next = node;
        for (uint32_t c = n.m_nFirstChild; c < n.m_nFirstChild + n.m_nChildren; ++c) {
            if (m_nodes[c].m_rect.Contains(x, y)) {
                // If two neighbours both contain the point, the earlier one wins.
                next = c;
                break;
            }
        }
        if (next == node)
            return int(node);
        node = next;
    }
}
