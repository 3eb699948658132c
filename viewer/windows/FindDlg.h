#pragma once
// CFindDlg (dialog 312, "検索"): the name to search, which names to test and where. Shows
// the choices of the last time (profile section "Find") and stores them again whenever it
// closes, after OK and after a cancel alike. Refuses an empty name.
//
// Controls keep their ids as object names: "1002" the name, "1003".."1008" the radios,
// "1" the 検索(ret) button.

#include "ViewerIds.h"

#include <QDialog>

#include <string>

class IViewerPrompts;
class QLineEdit;
class QRadioButton;

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    CFindDlg(IViewerPrompts& prompts, QWidget* parent = nullptr);

    // OK (the button or Enter): reads the choices; an empty name gives "検索対象が空欄です"
    // and leaves the dialog open.
    void OnSearchButton();
    void done(int result) override;

    QLineEdit* NameEdit() const { return m_pName; }
    QRadioButton* Radio(int id) const;  // 1003 .. 1008

    SearchType m_nSearchType = SEARCH_FILES;
    SearchScope m_nSearchScope = SCOPE_CURRENT;
    std::u16string m_strSearchText;

private:
    void OnInitDialog();
    void OnDestroy();

    IViewerPrompts& m_prompts;
    QLineEdit* m_pName;
    QRadioButton* m_pRadios[6];
    bool m_bDestroyed = false;
};
