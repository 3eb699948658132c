#pragma once
// CFindDlg (dialog IDD, "検索"): the name to search, which names to test and where. Shows
// the choices of the last time (profile section "Find") and stores them again whenever it
// closes, after OK and after a cancel alike. Refuses an empty name.
//
// Controls keep their ids as object names: IDC_NAME the name, IDC_TYPE_* and IDC_SCOPE_* the
// radios, IDOK the 検索(ret) button.
//
// The 詳細 >> button opens the conditions part (CFindFilterPanel) below; its conditions
// count only while it is open, and with one set an empty name searches by them alone.

#include "SearchFilter.h"
#include "ViewerIds.h"

#include <QDialog>

#include <string>

class CFindFilterPanel;
class IViewerPrompts;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    // The radios' ids run in the order of SearchType, then of SearchScope.
    enum {
        IDD = 312,
        IDOK = 1,
        IDC_NAME = 1002,
        IDC_TYPE_FILES = 1003,
        IDC_TYPE_FOLDERS = 1004,
        IDC_TYPE_BOTH = 1005,
        IDC_SCOPE_CURRENT = 1006,
        IDC_SCOPE_CURRENT_AND_BELOW = 1007,
        IDC_SCOPE_ALL = 1008,
    };

    CFindDlg(IViewerPrompts& prompts, QWidget* parent = nullptr);

    // OK (the button or Enter): reads the choices; an empty name without a condition gives
    // "検索対象が空欄です", a condition that cannot be read its message; the dialog stays
    // open after either.
    void OnSearchButton();
    void done(int result) override;

    QLineEdit* NameEdit() const { return m_pName; }
    QRadioButton* Radio(int id) const;  // IDC_TYPE_FILES .. IDC_SCOPE_ALL
    CFindFilterPanel* FilterPanel() const { return m_pFilterPanel; }
    // Opens or closes the conditions part (the 詳細 button).
    void ShowFilters(bool show);

    SearchType m_nSearchType = SearchType::SEARCH_FILES;
    SearchScope m_nSearchScope = SearchScope::SCOPE_CURRENT;
    std::u16string m_strSearchText;
    CSearchFilter m_filter;  // empty unless the conditions part was open

private:
    void OnInitDialog();
    void OnDestroy();

    IViewerPrompts& m_prompts;
    QLineEdit* m_pName;
    QRadioButton* m_pRadios[6];
    bool m_bDestroyed = false;
    CFindFilterPanel* m_pFilterPanel;
    QPushButton* m_pFilterToggle;
};
