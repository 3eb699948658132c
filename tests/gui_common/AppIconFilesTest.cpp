// The launcher's icon files: a PNG at every hicolor size and an SVG of the same drawing.

#include "AppIcon.h"
#include "AppIconFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {
// The folder with a red square over its lower right quarter.
QIcon TestIcon()
{
    // The overlay draws in units of one sixteenth of the icon's side. At 256 pixels u is 16, so
    // the square runs from 128 to 256 both ways.
    return PaintAppIcon(QRectF(1, 3, 14, 10), [](QPainter& painter, qreal u) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        painter.drawRect(QRectF(8 * u, 8 * u, 8 * u, 8 * u));
    });
}
}  // namespace

TEST(AppIconFiles, LargerSizesThanTheWindowsArePaintedToo)
{
    const QIcon icon = TestIcon();
    const QImage image = icon.pixmap(256, 256).toImage();
    ASSERT_EQ(image.size(), QSize(256, 256));
    // In units of 16 pixels this is (4, 6), inside the folder but clear of the overlay; (192, 192)
    // is (12, 12), inside the square. The corner lies outside the folder, which starts at (1, 3).
    EXPECT_EQ(image.pixelColor(64, 96), QColor(0xf2, 0xc0, 0x4c));
    EXPECT_EQ(image.pixelColor(192, 192), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(AppIconFiles, WritesEveryHicolorSizeAndOneScalableFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_TRUE(WriteAppIconFiles(TestIcon(), QStringLiteral("demo"), dir.path(), error)) << error.toStdString();
    EXPECT_EQ(AppIconFileSizes(), (QList<int>{16, 24, 32, 48, 64, 128, 256}));
    for (int size : AppIconFileSizes()) {
        SCOPED_TRACE(size);
        // Both %1 marks take the same number, so 16 gives 16x16/apps/demo.png.
        const QImage image(dir.filePath(QStringLiteral("%1x%1/apps/demo.png").arg(size)));
        ASSERT_EQ(image.size(), QSize(size, size));
        // The sample points scale with the size: at 24 pixels u is 1.5, so they are (6, 9) and
        // (18, 18).
        const qreal u = size / 16.0;
        EXPECT_EQ(image.pixelColor(int(4 * u), int(6 * u)), QColor(0xf2, 0xc0, 0x4c));
        EXPECT_EQ(image.pixelColor(int(12 * u), int(12 * u)), QColor(Qt::red));
    }

    // The SVG: 256 units square, the folder's outline and fill, then the overlay on top.
    QFile svg(dir.filePath(QStringLiteral("scalable/apps/demo.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svg);
    QStringList fills;
    QString viewBox, folderStroke;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QStringLiteral("svg"))
            viewBox = reader.attributes().value(QStringLiteral("viewBox")).toString();
        if (reader.name() == QStringLiteral("path")) {
            // Fills are gathered in document order, and later SVG elements paint over earlier
            // ones, so the list compared below also proves that the overlay lies on top.
            fills << reader.attributes().value(QStringLiteral("fill")).toString();
            // Keeps the stroke of the first path only. The joining space makes the string
            // non-empty even if both attributes are missing, so a later path cannot replace it.
            if (folderStroke.isEmpty())
                folderStroke = reader.attributes().value(QStringLiteral("stroke")).toString() + QLatin1Char(' ') +
                               reader.attributes().value(QStringLiteral("stroke-width")).toString();
        }
    }
    // atEnd() is also true after a parse error, so the loop ending does not show that the whole
    // document was read.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(viewBox, QStringLiteral("0 0 256 256"));
    EXPECT_EQ(fills, (QStringList{QStringLiteral("#f2c04c"), QStringLiteral("#ff0000")}));
    EXPECT_EQ(folderStroke, QStringLiteral("#8a5a00 9.6"));
}

TEST(AppIconFiles, AFolderThatCannotBeMadeIsReported)
{
    QTemporaryDir dir;
    // A plain file stands where the output folder should be, so no folder can be made below it,
    // whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(WriteAppIconFiles(TestIcon(), QStringLiteral("demo"), blocker.fileName(), error));
    // The path named is that of 16, the first size in the list. Only the start is compared, which
    // leaves the wording of the reason free.
    EXPECT_TRUE(error.startsWith(blocker.fileName() + QStringLiteral("/16x16/apps/demo.png"))) << error.toStdString();
}
