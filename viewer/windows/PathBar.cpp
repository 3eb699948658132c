#include "PathBar.h"

#include "CommandIds.h"
#include "DialogUnits.h"

#include <QLineEdit>
#include <QPushButton>

CPathBar::CPathBar(std::function<bool(uint32_t)> route, QWidget* parent)
    : QToolBar(QStringLiteral("パス"), parent), m_route(std::move(route))
{
    setObjectName(QStringLiteral("PathBar"));
    const CDialogUnits du(font());
    m_pField = new QLineEdit(this);
    m_pField->setObjectName(QStringLiteral("1013"));
    m_pField->setMinimumWidth(du.X(307));
    m_pField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pButton = new QPushButton(QStringLiteral("移動"), this);
    m_pButton->setObjectName(QStringLiteral("1014"));
    m_pButton->setStatusTip(QString::fromStdU16String(std::u16string(CommandPrompt(IDC_PATH_JUMP))));
    m_pButton->setFocusPolicy(Qt::NoFocus);
    addWidget(m_pField);
    addWidget(m_pButton);
    connect(m_pButton, &QPushButton::clicked, this, [this] { m_route(IDC_PATH_JUMP); });

    OnCommand(ID_EDIT_COPY, [this] { m_pField->copy(); });
    OnCommand(ID_EDIT_CUT, [this] { m_pField->cut(); });
    OnCommand(ID_EDIT_PASTE, [this] { m_pField->paste(); });
    OnCommand(ID_JUMP, [this] { m_route(IDC_PATH_JUMP); });
}

bool CPathBar::FieldHasFocus() const { return m_pField->hasFocus(); }
