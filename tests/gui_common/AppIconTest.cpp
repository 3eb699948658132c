// The shared icon: every usual size, the folder below, the program's overlay on top.

#include "AppIcon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <vector>

TEST(AppIcon, PaintsTheFolderThenTheOverlayAtEverySize)
{
    std::vector<qreal> units;
    // The overlay covers the lower right quarter, so the folder shows only at the upper left.
    const QIcon icon = PaintAppIcon(QRectF(1, 3, 14, 10), [&units](QPainter& painter, qreal u) {
        units.push_back(u);
        painter.fillRect(QRectF(8 * u, 8 * u, 8 * u, 8 * u), Qt::red);
    });
    EXPECT_EQ(units, (std::vector<qreal>{1, 1.5, 2, 3, 4, 8}));
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_EQ(sizes.size(), 6);
    for (int size : {16, 24, 32, 48, 64, 128}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        const QImage image = icon.pixmap(size, size).toImage();
        const qreal u = size / 16.0;
        EXPECT_EQ(image.pixelColor(int(4 * u), int(6 * u)), QColor(0xf2, 0xc0, 0x4c));  // inside the folder
        EXPECT_EQ(image.pixelColor(int(12 * u), int(12 * u)), QColor(Qt::red));         // the overlay
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);                                   // outside: transparent
    }
}
