#include "Status.h"

#include "DialogUnits.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CStatus::CStatus(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Working..."));
    setModal(false);
    // A popup with title bar and close box, nothing else.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    const CDialogUnits du(font());
    m_pFolders = MakeReadOnlyField(this, QString::number(IDC_FOLDERS));
    m_pFiles = MakeReadOnlyField(this, QString::number(IDC_FILES));
    m_pState = MakeReadOnlyField(this, QString::number(IDC_STATE));
    for (QLineEdit* pEdit : {m_pFolders, m_pFiles, m_pState})
        pEdit->setMinimumWidth(du.X(72));

    auto* pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(du.X(8));
    pGrid->setVerticalSpacing(du.Y(5));
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    pGrid->addWidget(new QLabel(QStringLiteral("フォルダ数"), this), 0, 0, labelAlign);
    pGrid->addWidget(m_pFolders, 0, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("ファイル数"), this), 1, 0, labelAlign);
    pGrid->addWidget(m_pFiles, 1, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("状態"), this), 2, 0, labelAlign);
    pGrid->addWidget(m_pState, 2, 1);

    auto* pCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    pCancel->setObjectName(QString::number(IDCANCEL));
    pCancel->setMinimumWidth(du.X(50));
    pCancel->setAutoDefault(false);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);  // hides; the job goes on
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pCancel);
    pButtons->addStretch();

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    pLayout->addLayout(pGrid);
    pLayout->addSpacing(du.Y(4));
    pLayout->addLayout(pButtons);
    resize(du.Size(127, 86).expandedTo(sizeHint()));
}

void CStatus::SetFolders(const QString& text) { m_pFolders->setText(text); }
void CStatus::SetFiles(const QString& text) { m_pFiles->setText(text); }
void CStatus::SetState(const QString& text) { m_pState->setText(text); }
QString CStatus::GetFolders() const { return m_pFolders->text(); }
QString CStatus::GetFiles() const { return m_pFiles->text(); }
QString CStatus::GetState() const { return m_pState->text(); }
