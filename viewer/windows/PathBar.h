#pragma once
// The path bar: field 1013, where the user types or pastes a path, and the button 1014
// "移動". The viewer only reads the field. While the field has the keyboard focus it is
// the first link of the command routing: copy, cut and paste act on its text and Enter
// jumps.

#include "CmdTarget.h"

#include <QToolBar>

#include <functional>

class QLineEdit;
class QPushButton;

class CPathBar : public QToolBar, public CCmdTarget {
    Q_OBJECT
public:
    // route: runs a command through the main frame's routing (the jump, 1014).
    CPathBar(std::function<bool(uint32_t)> route, QWidget* parent = nullptr);

    QLineEdit* Field() const { return m_pField; }
    QPushButton* Button() const { return m_pButton; }
    bool FieldHasFocus() const;

private:
    std::function<bool(uint32_t)> m_route;
    QLineEdit* m_pField;
    QPushButton* m_pButton;
};
