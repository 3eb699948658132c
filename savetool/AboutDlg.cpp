/*
 * Builds the about box: the constructor creates icon, text and button, puts them in one row spaced
 * in units taken from the dialog's font, and sizes the window last. VersionText is static, so it
 * works without a dialog.
 */
#include "AboutDlg.h"

#include "BrindletApp.h"
#include "DialogUnits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString CAboutDlg::VersionText()
{
    // Each arg fills the lowest marker left, so the calls must keep this order; 1 and 3 give 1.3.
    return QStringLiteral("%1、バージョン %2.%3")
        .arg(CBrindletApp::ProductName())
        .arg(CBrindletApp::VersionMajor())
        .arg(CBrindletApp::VersionMinor());
}

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Brindlet について"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const CDialogUnits du(font());

    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QStringLiteral("128"));
    pIcon->setPixmap(CBrindletApp::AppIcon().pixmap(32, 32));
    auto* pText = new QLabel(VersionText(), this);
    pText->setObjectName(QStringLiteral("version"));

    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setObjectName(QString::number(IDOK));
    pOk->setDefault(true);
    pOk->setMinimumWidth(du.X(50));
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon, 0, Qt::AlignTop);
    pTop->addSpacing(du.X(8));
    pTop->addWidget(pText, 1, Qt::AlignVCenter);
    pTop->addSpacing(du.X(8));
    pTop->addWidget(pOk, 0, Qt::AlignTop);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    pLayout->addLayout(pTop);
    pLayout->addStretch();
    // Comes after the layout so that sizeHint covers the widgets; expandedTo takes the larger
    // width and height, making 170 by 62 units the smallest starting size.
    resize(du.Size(170, 62).expandedTo(sizeHint()));
}
