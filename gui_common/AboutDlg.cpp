/*
 * Builds the complete dialog in its constructor: a window of fixed size whose three child widgets
 * are placed by hand, with no layout. The children belong to the dialog through their parent
 * pointer, and their object names, two of them control ids, let other code find them.
 */
#include "AboutDlg.h"

#include "DialogUnits.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(const QString& productName, int versionMajor, int versionMinor, const QIcon& icon,
                     QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("%1 について").arg(productName));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The template's places, in dialog units of this dialog's font; the icon keeps 32 pixels.
    const CDialogUnits du(font());
    setFixedSize(du.Size(170, 62));
    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QString::number(IDR_MAINFRAME));
    pIcon->setPixmap(icon.pixmap(32, 32));
    pIcon->setGeometry(du.X(14), du.Y(14), 32, 32);
    auto* pText =
        new QLabel(QStringLiteral("%1、バージョン %2.%3").arg(productName).arg(versionMajor).arg(versionMinor), this);
    pText->setObjectName(QStringLiteral("version"));
    pText->setGeometry(du.Rect(42, 14, 114, 12));
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QString::number(IDOK));
    pOk->setDefault(true);
    // Ends at 163 of 170 units across and 55 of 62 down, leaving 7 units on both sides.
    pOk->setGeometry(du.Rect(113, 41, 50, 14));
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}
