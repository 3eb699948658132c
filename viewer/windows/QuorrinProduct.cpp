/*
 * Supplies the product name, the version numbers fixed at build time, and an application icon
 * painted in code.
 */
#include "QuorrinProduct.h"

#include "AppIcon.h"

#include <QPainter>

#ifndef QUORRIN_VERSION_MAJOR
#error "QUORRIN_VERSION_MAJOR comes from the CMake project version"
#endif

QString QuorrinProduct::ProductName() { return QStringLiteral("Quorrin"); }
int QuorrinProduct::VersionMajor() { return QUORRIN_VERSION_MAJOR; }
int QuorrinProduct::VersionMinor() { return QUORRIN_VERSION_MINOR; }

QIcon QuorrinProduct::AppIcon()
{
    // A folder tree behind a magnifying glass: "browse a saved tree".
    return PaintAppIcon(QRectF(1, 2, 13, 9), [](QPainter& painter, qreal u) {
        painter.setPen(QPen(QColor(0x20, 0x3a, 0x70), qMax<qreal>(1.2, u * 1.2)));
        painter.setBrush(QColor(0xd8, 0xe8, 0xff));
        // The circle's centre is at 9.75u and its radius is 2.75u, so its rim crosses the diagonal
        // near 11.7u, where the handle starts.
        painter.drawEllipse(QRectF(7 * u, 7 * u, 5.5 * u, 5.5 * u));
        painter.drawLine(QPointF(11.8 * u, 11.8 * u), QPointF(15 * u, 15 * u));
    });
}
