/*
 * Gives each kind of difference its word, text colour and icon, the last two from one fixed hue
 * per kind. For text, the hue is mixed step by step towards black or white until its contrast with
 * the list's background is high enough; the icon brings its own background and uses the hue as it
 * is. Nothing is cached, so a colour asked for after a palette change fits the new palette.
 */
#include "DiffKindLook.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <cmath>

namespace {
// The hue of each kind, dark enough to read on a white list, apart enough to tell at a glance.
QColor KindHue(DiffKind kind)
{
    switch (kind) {
    case DiffKind::added:
        return {0x1a, 0x7f, 0x37};
    case DiffKind::removed:
        return {0xc0, 0x1c, 0x28};
    case DiffKind::changed:
        return {0x9a, 0x67, 0x00};
    case DiffKind::moved:
        return {0x6f, 0x42, 0xc1};
    case DiffKind::content:
        return {0x00, 0x6d, 0xb3};
    }
    return {};
}

double Linear(double channel)
{
    // Undoes the sRGB curve for a channel from 0 to 1: a straight line near black, a power above
    // it. 0.5 becomes about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    // The weights add up to 1, so black gives 0 and white 1; green counts most because the eye is
    // most sensitive to it.
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share)
{
    // A share of 0 gives from and 1 gives to; shares between them keep each channel in range.
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())));
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments doesn't matter. Black and
    // white give 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString DiffKindText(DiffKind kind)
{
    switch (kind) {
    case DiffKind::added:
        return QStringLiteral("追加");
    case DiffKind::removed:
        return QStringLiteral("削除");
    case DiffKind::changed:
        return QStringLiteral("変更");
    case DiffKind::moved:
        return QStringLiteral("移動");
    case DiffKind::content:
        return QStringLiteral("内容");
    }
    return {};
}

QColor DiffKindColor(DiffKind kind, const QColor& base)
{
    // Towards black on a light base, towards white on a dark one, in small steps, so the
    // hue stays as much as the contrast allows.
    const QColor hue = KindHue(kind);
    // Picks the end with more contrast to base, so the last resort below is the best that base
    // allows.
    const QColor away =
        ContrastRatio(Qt::black, base) >= ContrastRatio(Qt::white, base) ? QColor(Qt::black) : QColor(Qt::white);
    constexpr int STEPS = 20;
    for (int step = 0; step < STEPS; ++step) {
        // Step 0 is the hue itself, kept where it already reads well. The last step is 19/20 of
        // the way, and the return after the loop supplies the full black or white.
        const QColor c = Mix(hue, away, double(step) / STEPS);
        if (ContrastRatio(c, base) >= MIN_TEXT_CONTRAST)
            return c;
    }
    return away;
}

QColor DiffKindColor(DiffKind kind) { return DiffKindColor(kind, QGuiApplication::palette().color(QPalette::Base)); }

QIcon DiffKindIcon(DiffKind kind)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KindHue(kind));  // white on the hue itself, whatever the list's colours
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // Set in pixels, not points, so the symbol fits the 16-pixel square at any screen resolution.
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(DiffKindSymbol(kind))));
    // Drawing must be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}
