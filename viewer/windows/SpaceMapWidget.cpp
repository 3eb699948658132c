/*
 * Draws a folder as a treemap of shaded cushions and tells which node lies under the mouse.
 * Refresh is the centre: when the image is out of date it lays out the folder, renders the
 * cushions and frames, then writes the folder names over them. Painting, hit testing and Layout go
 * through Refresh first, so they work on the current size. The layout is kept in device pixels,
 * while mouse points and the rectangles handed out are in the widget's logical units, so each
 * crossing multiplies or divides by the pixel ratio. Nodes point into the folder tree, which must
 * stay alive while it is shown.
 */
#include "SpaceMapWidget.h"

#include "FolderInfo.h"
#include "FolderLabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

// The cushions: each level's ridges a little lower than its parent's, lit from the upper
// left and a little in front; the ambient part keeps the valleys readable.
constexpr float CUSHION_HEIGHT = 0.40f;
// Applied once per depth: the ridges are 0.40 high at depth 0, 0.36 at depth 1 and 0.324 at depth
// 2.
constexpr float CUSHION_FALLOFF = 0.90f;
constexpr float AMBIENT = 0.35f;
// Must keep length 1, as FillCushion divides by the length of the surface normal alone to get the
// cosine.
constexpr float LIGHT_X = -0.09759f, LIGHT_Y = -0.19518f, LIGHT_Z = 0.97590f;  // (-1, -2, 10) normalized

using Surface = std::array<float, 4>;  // x², y², x, y coefficients of the cushion's height

// One parabolic ridge over [from, to) of one axis: the cushion of a rectangle.
void AddRidge(float from, float to, float height, float& square, float& linear)
{
    // Adds the parabola 4 * height / width * (x - from) * (to - x) without its constant term,
    // since shading needs the slope alone. For 0 to 10 and height 0.4, linear grows by 1.6 and
    // square falls by 0.16: the slope is 1.6 at the left edge, 0 in the middle and -1.6 at the
    // right, whatever the width. An empty range is left out because it would divide by zero.
    const float width = to - from;
    if (width <= 0)
        return;
    linear += 4 * height * (to + from) / width;
    square -= 4 * height / width;
}

// Half open: x1 and y1 are the first column and row outside the box.
struct CPixelBox {
    int x0, y0, x1, y1;
};

CPixelBox PixelsOf(const CTreemapRect& r, const QImage& image)
{
    // Rounds the edges, not the widths, so that neighbours meeting at an edge meet in the pixels
    // too: 0 to 10.4 and 10.4 to 15.6 become 0 to 10 and 10 to 16. The clamp keeps the fills,
    // which write straight into the rows, inside the image.
    const auto clampX = [&](float v) { return std::clamp(int(std::lround(v)), 0, image.width()); };
    const auto clampY = [&](float v) { return std::clamp(int(std::lround(v)), 0, image.height()); };
    return {clampX(r.x), clampY(r.y), clampX(r.x + r.w), clampY(r.y + r.h)};
}

void FillFlat(QImage& image, const CPixelBox& box, QRgb color)
{
    // The rows are written as QRgb values, so the image must have a 32-bit format, and the box
    // must already be clipped to it.
    for (int y = box.y0; y < box.y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + box.x0, line + box.x1, color);
    }
}

void FillCushion(QImage& image, const CPixelBox& box, const Surface& s, const QColor& color)
{
    const float red = float(color.red()), green = float(color.green()), blue = float(color.blue());
    for (int y = box.y0; y < box.y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The normal of the height surface is (-slope in x, -slope in y, 1), taken at the pixel's
        // centre, hence the half. The y part is the same for a whole row and is worked out once
        // outside the inner loop.
        const float ny = -(2 * s[1] * (float(y) + 0.5f) + s[3]);
        for (int x = box.x0; x < box.x1; ++x) {
            const float nx = -(2 * s[0] * (float(x) + 0.5f) + s[2]);
            // The normal's third part is 1, so LIGHT_Z stands without a factor. Where the surface
            // is level, nx and ny are 0 and the cosine is 0.9759.
            const float cosa = (nx * LIGHT_X + ny * LIGHT_Y + LIGHT_Z) / std::sqrt(nx * nx + ny * ny + 1);
            const float light = AMBIENT + (1 - AMBIENT) * std::clamp(cosa, 0.0f, 1.0f);
            // Brightens a little beyond the plain colour, so channels can pass 255 and are capped
            // below. On level ground light is about 0.984 and lift about 1.132: a channel of 100
            // becomes 113, while 240 would reach 271 and stays at 255.
            const float lift = light * 1.15f;
            line[x] = qRgb(int(std::min(255.0f, red * lift)), int(std::min(255.0f, green * lift)),
                           int(std::min(255.0f, blue * lift)));
        }
    }
}

// The frame of a folder: its rectangle less the inner one, in four strips.
void FillFrame(QImage& image, const CPixelBox& outer, const CPixelBox& inner, QRgb color)
{
    // Top and bottom strips take the full width, the side strips just the height between them, so
    // the corners are painted once.
    FillFlat(image, {outer.x0, outer.y0, outer.x1, inner.y0}, color);
    FillFlat(image, {outer.x0, inner.y1, outer.x1, outer.y1}, color);
    FillFlat(image, {outer.x0, inner.y0, inner.x0, inner.y1}, color);
    FillFlat(image, {inner.x1, inner.y0, outer.x1, inner.y1}, color);
}

QString Percent(double share) { return QString::number(share * 100, 'f', 1) + QLatin1Char('%'); }

QString SizeText(uint64_t bytes)
{
    return QStringLiteral("%1 (%2 バイト)").arg(Text(FormatReadableSize(bytes)), Text(FormatWithCommas(bytes)));
}
}  // namespace

QColor SpaceKindColor(FileKind kind)
{
    switch (kind) {
    case FileKind::picture:
        return {0x43, 0xA0, 0x47};
    case FileKind::video:
        return {0xD8, 0x43, 0x3B};
    case FileKind::audio:
        return {0xF0, 0x8C, 0x1A};
    case FileKind::archive:
        return {0x8E, 0x4F, 0xC2};
    case FileKind::document:
        return {0x2F, 0x7E, 0xD8};
    case FileKind::code:
        return {0x1A, 0xA5, 0xA5};
    case FileKind::other:
        break;
    }
    // The neutral grey also serves a kind that has no case above.
    return {0x9A, 0x9A, 0x9A};
}

QColor SpaceFolderColor() { return {0xC2, 0xAE, 0x86}; }

namespace {
// a with a share of b: a palette's window colour moved towards its text, which reads on
// light and dark themes alike.
QColor Mix(const QColor& a, const QColor& b, double share)
{
    // A share of 0 gives a, 1 gives b; moving a channel from 240 towards 0 by 0.2 gives 192.
    const auto channel = [&](int x, int y) { return int(std::lround(x + (y - x) * share)); };
    return {channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue())};
}
}  // namespace

CSpaceMapColors SpaceMapColorsOf(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    CSpaceMapColors colors;
    colors.m_frame = Mix(window, text, 0.2);
    colors.m_text = text;
    colors.m_folder = SpaceFolderColor();
    // A much smaller step from the window colour than the frame's, so empty ground stays fainter
    // than the frames around it.
    colors.m_empty = Mix(window, text, 0.06);
    colors.m_outline = palette.color(QPalette::Highlight);
    return colors;
}

void RenderSpaceMap(QImage& image, const CTreemapLayout& layout, const CSpaceMapColors& colors)
{
    // Ground for whatever no node paints over, and the whole picture when the layout has no nodes.
    image.fill(colors.m_empty);
    const std::vector<CTreemapNode>& nodes = layout.Nodes();
    if (nodes.empty())
        return;
    const QRgb frame = colors.m_frame.rgb();
    struct CStep {
        uint32_t node;
        Surface surface;
    };
    // An explicit stack replaces recursion; it starts with the root on a level surface. An entry
    // carries the surface its parent had built up, by value, so siblings do not disturb one
    // another.
    std::vector<CStep> stack{{0, {0, 0, 0, 0}}};
    while (!stack.empty()) {
        // Copied, not referenced: the pop and the pushes below would leave a reference dangling.
        const CStep step = stack.back();
        stack.pop_back();
        const CTreemapNode& n = nodes[step.node];
        const CPixelBox box = PixelsOf(n.m_rect, image);
        Surface s = step.surface;
        const float height = CUSHION_HEIGHT * std::pow(CUSHION_FALLOFF, float(n.m_nDepth));
        // The node's own ridges are added to those inherited, so a leaf is shaded with the sum of
        // all levels above it and nested folders show as larger bulges.
        AddRidge(n.m_rect.x, n.m_rect.x + n.m_rect.w, height, s[0], s[2]);
        AddRidge(n.m_rect.y, n.m_rect.y + n.m_rect.h, height, s[1], s[3]);
        if (n.m_nChildren > 0) {
            // The root gets no frame. For the others the frame is painted before the children are
            // taken from the stack, and just the strips are filled, not the inside.
            if (step.node != 0)
                FillFrame(image, box, PixelsOf(layout.Inner(n), image), frame);
            // A node's children lie next to one another in the node list, so first index and count
            // describe them.
            for (uint32_t c = n.m_nFirstChild; c < n.m_nFirstChild + n.m_nChildren; ++c)
                stack.push_back({c, s});
            continue;
        }
        // Leaves alone get here. A file has the colour of its kind; a merged node or a folder with
        // bytes but no nodes below it has the folder colour; an empty folder is flat, and an empty
        // root keeps the ground colour.
        if (n.m_kind == NodeKind::file)
            FillCushion(image, box, s, SpaceKindColor(n.m_fileKind));
        else if (n.m_nSize > 0 || n.m_kind == NodeKind::merged)
            FillCushion(image, box, s, colors.m_folder);
        else if (step.node != 0)
            FillFlat(image, box, colors.m_empty.rgb());
    }
}

void PaintSpaceMapNames(QImage& image, const CTreemapLayout& layout, const CSpaceMapColors& colors, const QFont& font)
{
    // The painter on an image with a pixel ratio works in logical units, while node rectangles are
    // in device pixels, so they are divided by the ratio. This has to run after RenderSpaceMap,
    // which would paint over the names.
    const qreal scale = image.devicePixelRatio();
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const CTreemapNode& n : layout.Nodes()) {
        if (n.m_nChildren == 0 || n.m_nDepth == 0)
            continue;
        const CTreemapRect inner = layout.Inner(n);
        // The strip is the gap between the folder's top edge and the top of its inner rectangle.
        const qreal strip = (inner.y - n.m_rect.y) / scale;
        if (strip < metrics.height())
            continue;  // no room for a name: the frame alone
        // Leaves 3 units free on either side: at a ratio of 2, a node at x 100 with width 300 gets
        // text from 53 on, 144 wide. Longer text is cut with an ellipsis at the right.
        const QRectF text(n.m_rect.x / scale + 3, n.m_rect.y / scale, n.m_rect.w / scale - 6, strip);
        const QString name = Text(n.m_pEntry->m_findData.cFileName());
        painter.setPen(colors.m_text);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(name + QStringLiteral("  ") + Text(FormatReadableSize(n.m_nSize)),
                                            Qt::ElideRight, text.width()));
    }
}

CSpaceMapWidget::CSpaceMapWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpaceMap"));
    setMouseTracking(false);
    // Tells Qt not to clear the background first; paintEvent must therefore cover the whole
    // widget, which the image does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CSpaceMapWidget::SetFolder(const CFolderInfo* folder)
{
    // The same address counts as no change, so a folder whose contents changed in place is not
    // laid out again by this call; passing null in between forces it.
    if (folder == m_pFolder)
        return;
    m_pFolder = folder;
    m_pSelected = nullptr;
    // Done at once, not at the next paint, because the old nodes still point to entries of the
    // previous folder.
    m_layout.Clear();
    m_bDirty = true;
    update();
}

void CSpaceMapWidget::SetSelectedEntry(const void* entry)
{
    if (entry == m_pSelected)
        return;
    // The image stays valid: the outline is drawn over it in paintEvent, so a new selection costs
    // no new layout.
    m_pSelected = entry;
    update();
}

const CTreemapLayout& CSpaceMapWidget::Layout() const
{
    Refresh();
    return m_layout;
}

void CSpaceMapWidget::Refresh() const
{
    const qreal scale = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * scale).toSize();
    // Comparing size and ratio here catches a resized widget or a move to a screen with another
    // ratio without handlers of their own. Colours and fonts cannot be seen this way; changeEvent
    // sets the flag for them.
    if (!m_bDirty && m_image.size() == pixels && m_image.devicePixelRatio() == scale)
        return;
    m_bDirty = false;
    // At least one pixel each way, since a painter cannot open an image without any.
    m_image = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_image.setDevicePixelRatio(scale);
    if (m_pFolder) {
        // Lengths are scaled once and the area twice to reach device pixels. With a font height of
        // 16 and a ratio of 2, the strip is 36, the least width 180, the least height 108 and the
        // least area 48. The 2 units on top of the font height give the name room in
        // PaintSpaceMapNames.
        const auto strip = float((fontMetrics().height() + 2) * scale);
        m_layout.Layout(*m_pFolder, float(pixels.width()), float(pixels.height()),
                        {.m_minArea = float(12 * scale * scale),
                         .m_frame = float(2 * scale),
                         .m_nameStrip = strip,
                         .m_nameMinWidth = 5 * strip,
                         .m_nameMinHeight = 3 * strip});
    } else {
        m_layout.Clear();
    }
    const CSpaceMapColors colors = SpaceMapColorsOf(palette());
    RenderSpaceMap(m_image, m_layout, colors);
    PaintSpaceMapNames(m_image, m_layout, colors, font());
}

void CSpaceMapWidget::paintEvent(QPaintEvent*)
{
    Refresh();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);
    if (!m_pSelected)
        return;
    const std::vector<CTreemapNode>& nodes = m_layout.Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        // A merged node carries the folder that holds its small items as its entry, so without
        // this test it could be outlined in place of that folder.
        if (nodes[i].m_pEntry != m_pSelected || nodes[i].m_kind == NodeKind::merged)
            continue;
        painter.setPen(QPen(SpaceMapColorsOf(palette()).m_outline, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the line; pulling the rectangle in by 1 keeps the
        // outline within the node.
        painter.drawRect(NodeRect(int(i)).adjusted(1, 1, -1, -1));
        break;
    }
}

int CSpaceMapWidget::NodeAt(const QPointF& point) const
{
    Refresh();
    // Mouse points are logical: at a ratio of 2, the point (50, 20) is looked up at (100, 40).
    // Callers take a negative result as no node.
    const qreal scale = devicePixelRatioF();
    return m_layout.HitTest(float(point.x() * scale), float(point.y() * scale));
}

QRectF CSpaceMapWidget::NodeRect(int node) const
{
    // Works on the layout as it stands, without a Refresh, so a node number is good just for the
    // layout it was taken from. An unknown number gives an empty rectangle.
    if (node < 0 || size_t(node) >= m_layout.Nodes().size())
        return {};
    const CTreemapRect& r = m_layout.Nodes()[size_t(node)].m_rect;
    const qreal scale = devicePixelRatioF();
    return {r.x / scale, r.y / scale, r.w / scale, r.h / scale};
}

QString CSpaceMapWidget::NodeText(int node) const
{
    if (node < 0 || size_t(node) >= m_layout.Nodes().size())
        return {};
    const std::vector<CTreemapNode>& nodes = m_layout.Nodes();
    const CTreemapNode& n = nodes[size_t(node)];
    // Node 0 is the shown folder, so shares are of that folder, not of the node's direct parent.
    const QString share = Percent(ShareOf(n.m_nSize, nodes[0].m_nSize));
    switch (n.m_kind) {
    case NodeKind::folder: {
        // The count is raised to 0 if negative before it becomes unsigned, where -1 would turn
        // into a number of twenty digits.
        const auto& folder = static_cast<const CFolderInfo&>(*n.m_pEntry);
        return QStringLiteral("%1\\\nサイズ: %2\n割合: %3\nファイル: %4 個")
            .arg(Text(folder.GetFullPath()), SizeText(n.m_nSize), share,
                 Text(FormatWithCommas(uint64_t(std::max<int64_t>(folder.m_fileCount, 0)))));
    }
    case NodeKind::merged: {
        // The entry here is the folder the small items belong to, hence its path in the text.
        const auto& folder = static_cast<const CFolderInfo&>(*n.m_pEntry);
        return QStringLiteral("%1\\ の小さな項目 %2 個 (まとめて表示)\nサイズ: %3\n割合: %4")
            .arg(Text(folder.GetFullPath()), Text(FormatWithCommas(n.m_nMerged)), SizeText(n.m_nSize), share);
    }
    case NodeKind::file:
        break;
    }
    // A file's folder path is taken from its parent node, whose entry is a folder.
    const auto& folder = static_cast<const CFolderInfo&>(*nodes[n.m_nParent].m_pEntry);
    // All texts go in with one arg call, so a file name that itself contains "%3" is not taken for
    // a placeholder, as it could be with chained calls.
    return QStringLiteral("%1\\%2\nサイズ: %3\n割合: %4\n種類: %5")
        .arg(Text(folder.GetFullPath()), Text(n.m_pEntry->m_findData.cFileName()), SizeText(n.m_nSize), share,
             Text(FileKindName(n.m_fileKind)));
}

void CSpaceMapWidget::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class, which lets the event travel on to the parent widget.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int node = NodeAt(event->position());
    if (node >= 0)
        emit NodeClicked(node);
}

void CSpaceMapWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Qt delivers the first press of a double click as an ordinary press, so NodeClicked has
    // already been emitted by the time this signal goes out.
    const int node = NodeAt(event->position());
    if (node >= 0)
        emit NodeDoubleClicked(node);
}

bool CSpaceMapWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int node = NodeAt(help->pos());
        // Off the nodes an earlier tip is taken down, and the event is marked as not accepted.
        if (node < 0) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The node's rectangle bounds the tip: Qt hides it when the mouse leaves that area, so
            // the text does not linger over a neighbour.
            QToolTip::showText(help->globalPos(), NodeText(node), this, NodeRect(node).toAlignedRect());
        }
        return true;
    }
    return QWidget::event(event);
}

void CSpaceMapWidget::changeEvent(QEvent* event)
{
    // Colours, names and the height of the name strips are fixed in the cached image, so these
    // changes call for a new one. The work itself waits for the next Refresh, and the base class
    // sees the event in any case.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        m_bDirty = true;
        update();
    }
    QWidget::changeEvent(event);
}
