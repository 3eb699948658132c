#pragma once
// The matching options' check boxes (一致の条件), one per entry of MatchOptionList() in its
// order, as both searches show them: the find dialog (検索) and the library window's search.
// Romaji and a regular expression each read the text their own way, so checking one clears
// the other. Each search remembers its boxes in its own profile section under the options'
// keys; all are off at first (case counts unless its box is ticked).
//
// The boxes are children of the parent given; the owner places them (the dialog by dialog
// units, the library window in a layout). Each box's object name is firstId + its index.

#include "MatchOptions.h"

#include <QString>

#include <vector>

class QCheckBox;
class QWidget;

class CMatchOptionBoxes {
public:
    CMatchOptionBoxes(QWidget* parent, int firstId);

    size_t Count() const { return m_boxes.size(); }
    QCheckBox* Box(size_t i) const { return m_boxes[i]; }
    const std::vector<QCheckBox*>& Boxes() const { return m_boxes; }

    CMatchOptions Options() const;
    // Checks the boxes as section remembers them (off where it says nothing).
    void Load(const QString& section) const;
    void Store(const QString& section) const;

private:
    std::vector<QCheckBox*> m_boxes;
};
