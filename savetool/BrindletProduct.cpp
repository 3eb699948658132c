/*
 * Supplies the product's name, its version numbers from the build's macros, and an icon made by
 * passing a drawing callback to PaintAppIcon.
 */
#include "BrindletProduct.h"

#include "AppIcon.h"

#include <QPainter>

#ifndef BRINDLET_VERSION_MAJOR
#error "BRINDLET_VERSION_MAJOR comes from the CMake project version"
#endif

QString BrindletProduct::ProductName() { return QStringLiteral("Brindlet"); }
int BrindletProduct::VersionMajor() { return BRINDLET_VERSION_MAJOR; }
int BrindletProduct::VersionMinor() { return BRINDLET_VERSION_MINOR; }

QIcon BrindletProduct::AppIcon()
{
    // A folder with a small disk in front of it: "the structure of a folder, kept".
    return PaintAppIcon(QRectF(1, 3, 14, 10), [](QPainter& painter, qreal u) {
        // At u = 1 the width would be 0.6, so the floor of 1.0 keeps the outline visible in small
        // icons.
        painter.setPen(QPen(QColor(0x20, 0x3a, 0x70), qMax<qreal>(1.0, u * 0.6)));
        painter.setBrush(QColor(0x3b, 0x6e, 0xc8));
        painter.drawRoundedRect(QRectF(7.5 * u, 8 * u, 8 * u, 7.5 * u), u, u);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(9.5 * u, 8 * u, 4 * u, 3 * u));
    });
}
