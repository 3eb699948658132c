#pragma once
// CSpaceMapWidget: the treemap of one folder's subtree (CTreemapLayout), painted with
// cushion shading: every rectangle a low dome lit from the upper left, the domes of a
// folder's children raised on its own, so the nesting shows even where frames are too thin
// to see. Files take the colour of their kind (the legend's); folders are framed in the
// palette's window colour with their name above their children where there is room; the
// merged small entries of a folder wear the folder's colour.
//
// The picture is laid out and rendered in device pixels (high-DPI screens get a sharp
// one) when the folder, the size or the palette changes, and kept; the selection's outline
// is drawn over it. A click reports the node under the mouse, a double click asks to zoom;
// the tooltip tells path, size and share of the shown folder.
//
// Not owned: the folder must outlive what is shown (SetFolder(nullptr) before the tree goes).

#include "Treemap.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class CFolderInfo;

// The colours of the picture, from the palette and the kinds.
struct CSpaceMapColors {
    QColor m_frame;    // folder frames and name strips
    QColor m_text;     // the names on them
    QColor m_folder;   // folders too small to open, and merged small entries
    QColor m_empty;    // a folder of zero bytes
    QColor m_outline;  // the selection
};

// A kind's colour: the same on light and dark palettes (mid tones that read on both).
QColor SpaceKindColor(FileKind kind);
// Folders too small to open and the merged small entries: sand, unlike any kind.
QColor SpaceFolderColor();
CSpaceMapColors SpaceMapColorsOf(const QPalette& palette);

// Renders layout into image (whose size in pixels is the layout's) with cushion shading;
// the names of framed folders need a painter and go on afterwards (PaintSpaceMapNames).
void RenderSpaceMap(QImage& image, const CTreemapLayout& layout, const CSpaceMapColors& colors);
void PaintSpaceMapNames(QImage& image, const CTreemapLayout& layout, const CSpaceMapColors& colors, const QFont& font);

class CSpaceMapWidget : public QWidget {
    Q_OBJECT
public:
    explicit CSpaceMapWidget(QWidget* parent = nullptr);

    // The folder whose subtree is shown; null shows nothing.
    void SetFolder(const CFolderInfo* folder);
    const CFolderInfo* Folder() const { return m_pFolder; }
    // Outlines the node of entry (a file or a folder), if it has one; null clears it.
    void SetSelectedEntry(const void* entry);
    const CTreemapLayout& Layout() const;
    // The node at a point of the widget (logical pixels); -1 for none.
    int NodeAt(const QPointF& point) const;
    // The node's rectangle in logical pixels.
    QRectF NodeRect(int node) const;
    // The tooltip's text of a node.
    QString NodeText(int node) const;

signals:
    void NodeClicked(int node);
    void NodeDoubleClicked(int node);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays out and renders anew when the folder, the size, the scale or the palette changed.
    void Refresh() const;

    const CFolderInfo* m_pFolder = nullptr;
    const void* m_pSelected = nullptr;
    mutable CTreemapLayout m_layout;
    mutable QImage m_image;
    mutable bool m_bDirty = true;
};
