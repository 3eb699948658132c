#include "AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon PaintAppIcon(const QRectF& folderBox, const AppIconOverlay& overlay)
{
    const qreal left = folderBox.left();
    const qreal top = folderBox.top();
    const qreal right = folderBox.right();
    const qreal bottom = folderBox.bottom();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal u = size / 16.0;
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
        overlay(painter, u);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
