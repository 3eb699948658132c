#include "DiffKindLook.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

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
    }
    return {};
}

QColor DiffKindColor(DiffKind kind)
{
    // Dark enough to read on a white list, apart enough to tell at a glance.
    switch (kind) {
    case DiffKind::added:
        return QColor(0x1a, 0x7f, 0x37);
    case DiffKind::removed:
        return QColor(0xc0, 0x1c, 0x28);
    case DiffKind::changed:
        return QColor(0x9a, 0x67, 0x00);
    case DiffKind::moved:
        return QColor(0x6f, 0x42, 0xc1);
    }
    return {};
}

QIcon DiffKindIcon(DiffKind kind)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DiffKindColor(kind));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(DiffKindSymbol(kind))));
    painter.end();
    return QIcon(pixmap);
}
