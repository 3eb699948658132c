/*
 * Turns a QIcon into PNG files and an SVG document. For the SVG, the icon paints onto CSvgDevice,
 * whose paint engine remembers the current pen, brush and transform and appends one path element
 * to a text for each shape drawn. AppIconSvg wraps that text in a document once painting has
 * ended. WriteAppIconFiles saves a pixmap for each listed size, then the SVG, and stops at the
 * first failure, leaving the files already written.
 */
#include "AppIconFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <cmath>

namespace {
// Six significant digits, with a decimal point whatever the locale, as SVG requires.
QString Number(qreal value) { return QString::number(value, 'g', 6); }

// The #rrggbb form drops alpha, so a translucent colour needs its own attribute: alpha 51 gives an
// opacity of 0.2.
QString ColourAttributes(const char* what, const QColor& colour)
{
    QString text = QStringLiteral(" %1=\"%2\"").arg(QLatin1String(what), colour.name(QColor::HexRgb));
    if (colour.alpha() != 255)
        text += QStringLiteral(" %1-opacity=\"%2\"").arg(QLatin1String(what), Number(colour.alphaF()));
    return text;
}

// Only what the icons use: solid pens and brushes, paths, rectangles, ellipses and lines,
// moved and scaled by the painter's transform.
class CSvgPaintEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating any, so shapes arrive untransformed and
    // the transform comes through updateState.
    CSvgPaintEngine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only the parts flagged as changed are taken; the others keep their values from earlier
        // calls.
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }

    // Rectangles, ellipses and lines also end up here or in drawPolygon, through the base class's
    // default versions.
    void drawPath(const QPainterPath& path) override { Emit(path, true); }

    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override
    {
        if (pointCount <= 0)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < pointCount; ++i)
            path.lineTo(points[i]);
        // A polyline stays open and unfilled. For the other modes this adds the line back to the
        // first point, which Emit then recognises as a closed shape.
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        Emit(path, mode != PolylineMode);
    }

    // Pure virtual in the base class, so it needs a body even though it draws nothing.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    QString m_strBody;

private:
    // Writes coordinates already transformed, so the element needs no transform attribute. A
    // filled 2 x 1 rectangle at the origin becomes M0 0L2 0L2 1L0 1L0 0Z.
    void Emit(const QPainterPath& path, bool bFill)
    {
        const QPainterPath mapped = m_transform.map(path);
        QString data;
        // A closed shape ends where it began; "Z" joins its outline there instead of
        // leaving two loose ends.
        QPointF start, last;
        auto closeShape = [&] {
            if (bFill && !data.isEmpty() && last == start)
                data += QStringLiteral("Z");
        };
        for (int i = 0; i < mapped.elementCount(); ++i) {
            const QPainterPath::Element element = mapped.elementAt(i);
            const QPointF point(element.x, element.y);
            if (element.type == QPainterPath::MoveToElement) {
                // Must come before start and last change, since it judges the subpath that has
                // just ended. At the first move data is still empty and nothing is added.
                closeShape();
                start = point;
            }
            last = point;
            switch (element.type) {
            case QPainterPath::MoveToElement:
                data += QStringLiteral("M");
                break;
            case QPainterPath::LineToElement:
                data += QStringLiteral("L");
                break;
            // Qt stores a cubic curve as one CurveTo and two data elements, while SVG wants one C
            // and three points, so the later two points get only a space.
            case QPainterPath::CurveToElement:
                data += QStringLiteral("C");
                break;
            case QPainterPath::CurveToDataElement:
                data += QStringLiteral(" ");
                break;
            }
            data += Number(element.x) + QLatin1Char(' ') + Number(element.y);
        }
        closeShape();
        if (data.isEmpty())
            return;
        QString line = QStringLiteral("  <path d=\"%1\"").arg(data);
        // An absent fill attribute would mean black in SVG, so "none" is written for open lines
        // and for brushes that are not solid.
        if (bFill && m_brush.style() == Qt::SolidPattern)
            line +=
                ColourAttributes("fill", m_brush.color()) +
                QStringLiteral(" fill-rule=\"%1\"")
                    .arg(path.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd") : QStringLiteral("nonzero"));
        else
            line += QStringLiteral(" fill=\"none\"");
        if (m_pen.style() == Qt::NoPen) {
            line += QStringLiteral(" stroke=\"none\"");
        } else {
            // The path was mapped but the pen was not, so its width is scaled here. Doubling both
            // axes gives determinant 4 and scale 2, turning a width of 1.2 into 2.4; a pure move
            // leaves it alone. The absolute value allows for mirroring.
            const qreal scale = std::sqrt(std::abs(m_transform.determinant()));
            line += ColourAttributes("stroke", m_pen.color()) +
                    QStringLiteral(" stroke-width=\"%1\"").arg(Number(m_pen.widthF() * scale));
            // Cap and join are always written because the defaults differ: QPen starts with square
            // and bevel, SVG with butt and miter.
            switch (m_pen.capStyle()) {
            case Qt::FlatCap:
                line += QStringLiteral(" stroke-linecap=\"butt\"");
                break;
            case Qt::RoundCap:
                line += QStringLiteral(" stroke-linecap=\"round\"");
                break;
            default:
                line += QStringLiteral(" stroke-linecap=\"square\"");
                break;
            }
            switch (m_pen.joinStyle()) {
            case Qt::RoundJoin:
                line += QStringLiteral(" stroke-linejoin=\"round\"");
                break;
            case Qt::BevelJoin:
                line += QStringLiteral(" stroke-linejoin=\"bevel\"");
                break;
            default:
                line += QStringLiteral(" stroke-linejoin=\"miter\"");
                break;
            }
        }
        // Elements stay in drawing order, and SVG paints later ones on top, as the painter did.
        m_strBody += line + QStringLiteral("/>\n");
    }

    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
};

// A square surface without pixels: it only reports its measurements to QPainter and lends it the
// engine.
class CSvgDevice : public QPaintDevice {
public:
    explicit CSvgDevice(int size) : m_nSize(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QString Body() const { return m_engine.m_strBody; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return m_nSize;
        case PdmWidthMM:
        case PdmHeightMM:
            // Agrees with the 96 dpi reported below: 256 pixels come to 67.7 mm, rounded to 68.
            return qRound(m_nSize * 25.4 / 96);
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // QPaintDevice divides this by the same factor to get its fractional ratio, here 1.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int m_nSize;
    // Mutable because paintEngine() is const but must return an engine that painting changes.
    mutable CSvgPaintEngine m_engine;
};
}  // namespace

QList<int> AppIconFileSizes() { return {16, 24, 32, 48, 64, 128, 256}; }

QByteArray AppIconSvg(const QIcon& icon, int size)
{
    CSvgDevice device(size);
    {
        // The inner block ends the painter before the text is read and the device destroyed.
        QPainter painter(&device);
        icon.paint(&painter, QRect(0, 0, size, size));
    }
    // The first arg() fills all four %1 with the size, the second puts the shapes in place of %2.
    const QString document =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
            "%2</svg>\n")
            .arg(size)
            .arg(device.Body());
    return document.toUtf8();
}

bool WriteAppIconFiles(const QIcon& icon, const QString& name, const QString& folder, QString& error)
{
    auto write = [&error](const QString& path, const QByteArray& data) {
        QFile file(path);
        // A short write counts as failure, and flush() brings out errors of buffered data while
        // they can still be reported.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write(data) != data.size() || !file.flush()) {
            error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        return true;
    };
    for (int size : AppIconFileSizes()) {
        const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(folder).arg(size).arg(name);
        // Saving does not create folders, so the path is made first.
        if (!QDir().mkpath(QFileInfo(path).path()) || !icon.pixmap(size, size).save(path, "PNG")) {
            error = path + QStringLiteral(": PNG を書き込めません");
            return false;
        }
    }
    // The scalable file is drawn at 256, the largest size; its pens keep that size's widths.
    return write(QStringLiteral("%1/scalable/apps/%2.svg").arg(folder, name), AppIconSvg(icon, 256));
}
