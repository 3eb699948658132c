/*
 * Builds a small fixed-size dialog whose icon is painted in code, so no image file has to be
 * loaded. The constructor lays out the icon, the version text and the button, which the dialog
 * owns as their parent; the text and icon come from static functions that need no dialog.
 */
#include "AboutDlg.h"

#include "DialogUnits.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#ifndef QUORRIN_VERSION_MAJOR
#error "QUORRIN_VERSION_MAJOR comes from the CMake project version"
#endif

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quorrin について"));
    // Positions follow the dialog's font, while the icon keeps 32 by 32 pixels.
    const CDialogUnits du(font());
    setFixedSize(du.Size(170, 62));
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    icon->setGeometry(du.X(14), du.Y(14), 32, 32);
    auto* text = new QLabel(VersionText(), this);
    text->setObjectName(QStringLiteral("version"));
    text->setGeometry(du.Rect(42, 14, 114, 12));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(113, 41, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString CAboutDlg::VersionText()
{
    return QStringLiteral("Quorrin、バージョン %1.%2").arg(QUORRIN_VERSION_MAJOR).arg(QUORRIN_VERSION_MINOR);
}

QIcon CAboutDlg::AppIcon()
{
    // A folder tree behind a magnifying glass: "browse a saved tree".
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A new pixmap starts with undefined contents, so it is cleared before painting.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing uses a 16 by 16 grid: at size 48 one step is 3 pixels. Pen widths have a
        // floor, so at size 16 the folder's outline is 1 pixel, not 0.6.
        const qreal u = size / 16.0;
        painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), qMax<qreal>(1.0, u * 0.6)));
        painter.setBrush(QColor(0xf2, 0xc0, 0x4c));
        QPainterPath folder;
        folder.moveTo(1 * u, 2 * u);
        folder.lineTo(6 * u, 2 * u);
        folder.lineTo(7.5 * u, 3.5 * u);
        folder.lineTo(14 * u, 3.5 * u);
        folder.lineTo(14 * u, 11 * u);
        folder.lineTo(1 * u, 11 * u);
        folder.closeSubpath();
        painter.drawPath(folder);
        // Drawn after the folder so that the glass covers its corner.
        painter.setPen(QPen(QColor(0x20, 0x3a, 0x70), qMax<qreal>(1.2, u * 1.2)));
        painter.setBrush(QColor(0xd8, 0xe8, 0xff));
        painter.drawEllipse(QRectF(7 * u, 7 * u, 5.5 * u, 5.5 * u));
        painter.drawLine(QPointF(11.8 * u, 11.8 * u), QPointF(15 * u, 15 * u));
        // Painting ends before the icon takes the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
