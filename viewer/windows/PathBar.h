#pragma once
// The path bar: field IDC_PATH_EDIT, where the user types or pastes a path, and the button
// IDC_PATH_JUMP "移動". The viewer only reads the field. While the field has the keyboard
// focus it is the first link of the command routing: copy, cut and paste act on its text
// and Enter jumps.
//
// The menu bar, opened from the keyboard (Alt+E, F10), takes the focus; the field is then
// still the widget the edit commands are for, and its selection, which losing the focus
// clears, is kept for them and for its return.

#include "CmdTarget.h"

#include <QToolBar>

#include <functional>

class QLineEdit;
class QPushButton;

class CPathBar : public QToolBar, public CCmdTarget {
    Q_OBJECT
public:
    // route: runs a command through the main frame's routing (the jump, IDC_PATH_JUMP).
    CPathBar(std::function<bool(uint32_t)> route, QWidget* parent = nullptr);

    QLineEdit* Field() const { return m_pField; }
    QPushButton* Button() const { return m_pButton; }
    // The field has the focus, or had it when the menu bar took it.
    bool FieldHasFocus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFocusChanged(QWidget* now);
    bool HasSelection() const;
    // Puts back the selection the menu bar's focus cleared.
    void RestoreSelection();

    std::function<bool(uint32_t)> m_route;
    QLineEdit* m_pField;
    QPushButton* m_pButton;
    bool m_bLentToMenu = false;     // the menu bar has the focus the field had
    bool m_bSelectionKept = false;  // m_nSel* wait to be put back
    int m_nSelAnchor = 0;           // the kept selection: anchor and cursor
    int m_nSelCursor = 0;
};
