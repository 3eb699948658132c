/*
 * Draws an icon from painter commands, so one drawing serves every size. PaintAppIcon wraps an
 * engine that keeps the folder's box and the overlay and renders the usual sizes as soon as it is
 * built. pixmap() hands out those or paints a new one through paint(), while paint() turns to
 * pixmap() for modes other than Normal. The two call each other without looping because pixmap()
 * always asks paint() for Normal.
 */
#include "AppIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {
const int PAINTED_SIZES[] = {16, 24, 32, 48, 64, 128};

// The box is in sixteenths, so each coordinate is multiplied by u: a left edge of 1 falls on pixel
// 2 at size 32.
void PaintPicture(QPainter& painter, qreal size, const QRectF& folderBox, const AppIconOverlay& overlay)
{
    const qreal left = folderBox.left();
    const qreal top = folderBox.top();
    const qreal right = folderBox.right();
    const qreal bottom = folderBox.bottom();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    // At 16 pixels the outline would be 0.6 wide, so it is raised to 1; at 64 it is 2.4.
    painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), qMax<qreal>(1.0, u * 0.6)));
    painter.setBrush(QColor(0xf2, 0xc0, 0x4c));
    // The tab is 5 wide and slopes down 1.5 to the body's top edge.
    QPainterPath folder;
    folder.moveTo(left * u, top * u);
    folder.lineTo((left + 5) * u, top * u);
    folder.lineTo((left + 6.5) * u, (top + 1.5) * u);
    folder.lineTo(right * u, (top + 1.5) * u);
    folder.lineTo(right * u, bottom * u);
    folder.lineTo(left * u, bottom * u);
    folder.closeSubpath();
    painter.drawPath(folder);
    // Runs last to lie over the folder, and starts with the folder's pen and brush still set.
    overlay(painter, u);
}

// Keeps the picture rather than pixmaps, so that the launcher's large sizes and the
// installed vector file come from the same drawing as the window's icon.
class CAppIconEngine : public QIconEngine {
public:
    CAppIconEngine(const QRectF& folderBox, const AppIconOverlay& overlay) : m_folderBox(folderBox), m_overlay(overlay)
    {
        for (int size : PAINTED_SIZES)
            m_pixmaps[size] = Render(size);
    }

    void paint(QPainter* pPainter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Normal) {
            pPainter->drawPixmap(rect, pixmap(rect.size(), mode, state));
            return;
        }
        // The picture is square and centred: a rectangle of 40 x 32 gives size 32, moved right by
        // 4.
        const int size = qMin(rect.width(), rect.height());
        pPainter->save();
        // Whole pixels: the picture stays sharp.
        pPainter->translate(QPoint(rect.x() + (rect.width() - size) / 2, rect.y() + (rect.height() - size) / 2));
        PaintPicture(*pPainter, size, m_folderBox, m_overlay);
        pPainter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap normal;
        const auto it = m_pixmaps.find(size.width());
        // The map is keyed by width alone, so a 32 x 16 request must not take the 32 entry.
        if (size.width() == size.height() && it != m_pixmaps.end())
            normal = it->second;
        else {
            normal = QPixmap(size);
            // A new pixmap's contents are undefined until it is filled.
            normal.fill(Qt::transparent);
            QPainter painter(&normal);
            paint(&painter, QRect(QPoint(0, 0), size), QIcon::Normal, state);
        }
        if (mode == QIcon::Normal)
            return normal;
        // The greyed and selected looks come from the style, as for any icon made of pixmaps.
        QIcon plain;
        plain.addPixmap(normal);
        return plain.pixmap(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int size : PAINTED_SIZES)
            sizes << QSize(size, size);
        return sizes;
    }

    // The copy takes the rendered pixmaps along, which Qt shares implicitly, so cloning paints
    // nothing again.
    QIconEngine* clone() const override { return new CAppIconEngine(*this); }
    QString key() const override { return QStringLiteral("CAppIconEngine"); }

private:
    CAppIconEngine(const CAppIconEngine&) = default;

    QPixmap Render(int size) const
    {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PaintPicture(painter, size, m_folderBox, m_overlay);
        // The painter must let go of the pixmap before it is returned.
        painter.end();
        return pixmap;
    }

    QRectF m_folderBox;
    AppIconOverlay m_overlay;
    std::map<int, QPixmap> m_pixmaps;  // the usual sizes, painted once
};
}  // namespace

QIcon PaintAppIcon(const QRectF& folderBox, const AppIconOverlay& overlay)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new CAppIconEngine(folderBox, overlay));
}
