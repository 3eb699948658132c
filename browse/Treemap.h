#pragma once
// The layout of a space map: a folder's subtree as nested rectangles whose areas follow the
// byte sizes (squarified: each row of siblings along the shorter side of what is left, grown
// while its worst aspect ratio gets no worse), the kind of a file by its extension, and a
// readable size. No widgets: the viewer paints the nodes, the tests and benchmarks read them.
//
// The nodes. Node 0 is the shown folder; the children of a node lie one after the other
// (m_nFirstChild, m_nChildren) and tile its inner rectangle (its own minus the frame and the
// name's strip), largest first. Entries whose rectangle would be smaller than the minimum
// area are not laid out one by one: together they are one node of the folder
// (NodeKind::merged) with their byte sum, so the layout has at most about area / minimum
// nodes whatever the tree's size. A folder too small to hold its frame is a leaf. Nothing
// divides by a zero total: a folder of zero bytes keeps its rectangle empty.
//
// Ownership. The nodes point into the tree (m_pEntry), which must outlive the layout; the
// layout owns only its node array. Not thread-safe; one thread lays out and reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFileInfo;
class CFolderInfo;

// What a file holds, by its extension's group; the order of the legend.
enum class FileKind : uint8_t { picture, video, audio, archive, document, code, other };
inline constexpr int FILE_KIND_COUNT = 7;

// The kind of a file by the extension of its name (case ignored); other without one.
FileKind KindOfFile(std::u16string_view name);
// The legend's name of a kind (画像, 動画, ...).
std::u16string_view FileKindName(FileKind kind);

// bytes in a unit a person reads at a glance: "0 B", "999 B", "1.0 KB", "34.4 MB", "2.00 GB"
// (powers of 1024, three significant digits, truncated so a size never reads larger).
std::u16string FormatReadableSize(uint64_t bytes);

struct CTreemapRect {
    float x = 0, y = 0, w = 0, h = 0;
    double Area() const { return double(w) * double(h); }
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

enum class NodeKind : uint8_t { file, folder, merged };

struct CTreemapNode {
    CTreemapRect m_rect;
    // The file or folder (a CFolderInfo for NodeKind::folder); for merged, the folder whose
    // small entries it holds.
    const CFileInfo* m_pEntry = nullptr;
    uint64_t m_nSize = 0;        // bytes: the entry's, or the merged entries' sum
    uint32_t m_nParent = 0;      // the folder node holding it (node 0 names itself)
    uint32_t m_nFirstChild = 0;  // laid-out children, m_nChildren of them from here
    uint32_t m_nChildren = 0;
    uint32_t m_nMerged = 0;  // merged: how many entries it stands for
    uint16_t m_nDepth = 0;   // 0 for the shown folder
    NodeKind m_kind = NodeKind::file;
    FileKind m_fileKind = FileKind::other;
};

struct CTreemapOptions {
    float m_minArea = 12;       // entries below this many square pixels merge into their folder's area
    float m_frame = 2;          // a folder's frame around its children, each side
    float m_nameStrip = 0;      // room above a folder's children for its name (0: none) ...
    float m_nameMinWidth = 0;   // ... given only to a folder at least this wide and
    float m_nameMinHeight = 0;  // this high
};

class CTreemapLayout {
public:
    // Lays out folder's subtree in a w x h rectangle at (0, 0); replaces the last layout.
    void Layout(const CFolderInfo& folder, float w, float h, const CTreemapOptions& options);
    void Clear() { m_nodes.clear(); }

    const std::vector<CTreemapNode>& Nodes() const { return m_nodes; }
    bool Empty() const { return m_nodes.empty(); }
    // The inner rectangle of a folder node, where its children lie.
    CTreemapRect Inner(const CTreemapNode& node) const;
    // The deepest node at the point; -1 outside the layout.
    int HitTest(float x, float y) const;
    // Bytes held by the node array.
    size_t MemoryBytes() const { return m_nodes.capacity() * sizeof(CTreemapNode); }

private:
    struct CItem {
        uint64_t size;
        uint32_t index;  // the child's place: subfolders first, then files; NONE for the merged
    };
    void LayOutChildren(uint32_t node);
    // Appends one child node per item, tiling inner in squarified rows.
    void Squarify(uint32_t parent, const CTreemapRect& inner, double total);
    void AddChild(uint32_t parent, const CItem& item, const CTreemapRect& rect);

    CTreemapOptions m_options;
    std::vector<CTreemapNode> m_nodes;
    std::vector<CItem> m_items;     // the folder being laid out's children, largest first
    std::vector<uint32_t> m_stack;  // folder nodes still to lay out (no recursion: any depth)
};

// The share of part in whole, 0 when whole is 0: the list's and the tooltip's percentage.
double ShareOf(uint64_t part, uint64_t whole);
