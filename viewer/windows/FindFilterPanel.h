#pragma once
// The find dialog's 詳細 part: conditions on size, write date, attributes and extension that
// narrow the name search. It only collects what is typed, as the same texts `qdx find`
// takes (BuildSearchFilter parses both), so the two give the same hits for the same values:
//   サイズ   [A] より大きい [B] より小さい       --size +A --size -B
//   更新日   [x][D1] 以降 [x][D2] より前         --newer D1 --older D2
//   属性     tri-state boxes: ✓ required, empty excluded, ■ either   --attr hidden,-system
//   拡張子   [mp4,mkv]                           --ext mp4,mkv
// Nothing is remembered: the part opens blank, so no condition is ever applied unseen.
//
// Controls are named by their ids below (kept apart from the dialog's own ids); the dialog's
// toggle button that shows and hides the part is IDC_FILTER_TOGGLE.

#include "SearchFilter.h"

#include <QWidget>

class CDialogUnits;
class QCheckBox;
class QDateEdit;
class QLineEdit;

class CFindFilterPanel : public QWidget {
    Q_OBJECT
public:
    enum {
        IDC_FILTER_TOGGLE = 1100,
        IDC_FILTER_PANEL = 1101,
        IDC_SIZE_MORE = 1102,
        IDC_SIZE_LESS = 1103,
        IDC_NEWER_ON = 1104,
        IDC_NEWER = 1105,
        IDC_OLDER_ON = 1106,
        IDC_OLDER = 1107,
        IDC_ATTR_HIDDEN = 1108,  // .. IDC_ATTR_HIDDEN + 3, in the order of the boxes
        IDC_EXTENSIONS = 1112,
    };
    // The attributes in the order of their boxes: hidden, read-only, system, archive.
    static constexpr int ATTRIBUTE_COUNT = 4;

    // top: where the part begins in the dialog, in dialog units.
    CFindFilterPanel(const CDialogUnits& du, int top, QWidget* parent);

    // Height of the part in dialog units.
    static constexpr int HEIGHT = 90;

    // The conditions as typed; empty fields, unchecked dates and boxes left at ■ add nothing.
    CSearchFilterText FilterText() const;
    // FilterText read by BuildSearchFilter; a refused size names the field's text as typed
    // (without the sign the field stands for).
    CFilterParse Parse() const;

    QLineEdit* SizeMore() const { return m_pSizeMore; }
    QLineEdit* SizeLess() const { return m_pSizeLess; }
    QCheckBox* NewerOn() const { return m_pNewerOn; }
    QDateEdit* Newer() const { return m_pNewer; }
    QCheckBox* OlderOn() const { return m_pOlderOn; }
    QDateEdit* Older() const { return m_pOlder; }
    QCheckBox* Attribute(int index) const { return m_pAttributes[index]; }
    QLineEdit* Extensions() const { return m_pExtensions; }

private:
    QLineEdit* m_pSizeMore;
    QLineEdit* m_pSizeLess;
    QCheckBox* m_pNewerOn;
    QDateEdit* m_pNewer;
    QCheckBox* m_pOlderOn;
    QDateEdit* m_pOlder;
    QCheckBox* m_pAttributes[ATTRIBUTE_COUNT];
    QLineEdit* m_pExtensions;
};
