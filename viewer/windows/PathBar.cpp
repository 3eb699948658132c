/*
 * Builds the path bar and keeps its field's edit commands working while a menu opened from the
 * keyboard holds the focus. The event filter notes the selection as the focus leaves, and the
 * update handlers judge by that note. A command, or the focus coming back, restores it through
 * RestoreSelection; OnFocusChanged ends the state once the focus is outside the menus.
 */
#include "PathBar.h"

#include "CommandIds.h"
#include "DialogUnits.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

CPathBar::CPathBar(std::function<bool(uint32_t)> route, QWidget* parent)
    : QToolBar(QStringLiteral("パス"), parent), m_route(std::move(route))
{
    setObjectName(QStringLiteral("PathBar"));
    const CDialogUnits du(font());
    m_pField = new QLineEdit(this);
    m_pField->setObjectName(QString::number(IDC_PATH_EDIT));
    m_pField->setMinimumWidth(du.X(307));
    m_pField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pField->installEventFilter(this);
    m_pButton = new QPushButton(QStringLiteral("移動"), this);
    m_pButton->setObjectName(QString::number(IDC_PATH_JUMP));
    m_pButton->setStatusTip(QString::fromStdU16String(std::u16string(CommandPrompt(IDC_PATH_JUMP))));
    // A click leaves the keyboard focus where it was, and so the field's selection too.
    m_pButton->setFocusPolicy(Qt::NoFocus);
    addWidget(m_pField);
    addWidget(m_pButton);
    connect(m_pButton, &QPushButton::clicked, this, [this] { m_route(IDC_PATH_JUMP); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });

    OnCommand(ID_EDIT_COPY, [this] {
        RestoreSelection();
        m_pField->copy();
    });
    OnCommand(ID_EDIT_CUT, [this] {
        RestoreSelection();
        m_pField->cut();
    });
    OnCommand(ID_EDIT_PASTE, [this] {
        RestoreSelection();
        m_pField->paste();
    });
    OnCommand(ID_JUMP, [this] { m_route(IDC_PATH_JUMP); });
    // The field's selection, not that of the view behind it.
    const auto selection = [this](CCmdUI& ui) { ui.Enable(HasSelection()); };
    OnUpdateCommand(ID_EDIT_COPY, selection);
    OnUpdateCommand(ID_EDIT_CUT, selection);
}

bool CPathBar::HasSelection() const
{
    // The field itself has no selection while the menu is open, so the kept one decides; equal
    // anchor and cursor mean there was none.
    if (m_bLentToMenu && m_bSelectionKept)
        return m_nSelAnchor != m_nSelCursor;
    return m_pField->hasSelectedText();
}

bool CPathBar::FieldHasFocus() const { return m_pField->hasFocus() || m_bLentToMenu; }

bool CPathBar::eventFilter(QObject* watched, QEvent* event)
{
    // Before the field's own handler, which clears the selection on this focus change.
    if (watched == m_pField && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
        m_bLentToMenu = true;
        m_bSelectionKept = true;
        m_nSelCursor = m_pField->cursorPosition();
        // The anchor is the end away from the cursor: for a selection from 1 to 4, cursor 4 gives
        // anchor 1 and cursor 1 gives anchor 4.
        m_nSelAnchor = m_nSelCursor;
        if (m_pField->hasSelectedText())
            m_nSelAnchor =
                m_pField->selectionStart() == m_nSelCursor ? m_pField->selectionEnd() : m_pField->selectionStart();
    }
    return QToolBar::eventFilter(watched, event);
}

void CPathBar::OnFocusChanged(QWidget* now)
{
    // Moving from menu to menu changes nothing; a null now, when no widget has the focus, ends the
    // loan.
    if (!m_bLentToMenu || qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now))
        return;
    // Back in the field, the selection comes back with it; anywhere else, the commands
    // follow the focus.
    if (now == m_pField)
        RestoreSelection();
    // Cleared only after RestoreSelection, which does nothing unless both flags are set.
    m_bLentToMenu = false;
    m_bSelectionKept = false;
}

void CPathBar::RestoreSelection()
{
    if (!m_bLentToMenu || !m_bSelectionKept)
        return;
    // Once only: after a command the field's own state counts.
    m_bSelectionKept = false;
    const int size = int(m_pField->text().size());
    // The text may have become shorter meanwhile. A cursor before the anchor gives a negative
    // length: anchor 4 and cursor 1 make setSelection(4, -3), which puts the cursor back at 1.
    if (m_nSelAnchor <= size && m_nSelCursor <= size)
        m_pField->setSelection(m_nSelAnchor, m_nSelCursor - m_nSelAnchor);
}
