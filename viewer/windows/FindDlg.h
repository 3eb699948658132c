#pragma once
// CFindDlg (dialog IDD, "検索"): the name to search, which names to test and where, and how
// names match (the matching options, all off at first). Shows the choices of the last time
// (profile section "Find") and stores them again whenever it closes, after OK and after a
// cancel alike. Refuses an empty name and a text the options cannot search (an invalid
// regular expression), and then stays open.
//
// Controls keep their ids as object names: IDC_NAME the name, IDC_TYPE_* and IDC_SCOPE_* the
// radios, IDC_MATCH_* the matching options' check boxes, IDOK the 検索(ret) button.
//
// The 詳細 >> button opens the conditions part (CFindFilterPanel) below; its conditions
// count only while it is open, and with one set an empty name searches by them alone.

#include "MatchOptions.h"
#include "SearchFilter.h"
#include "ViewerIds.h"
#include "WildcardMatch.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CFindFilterPanel;
class CMatchOptionBoxes;
class CRomajiDictionary;
class IViewerPrompts;
class QCheckBox;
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
        // The matching options' check boxes, in the order of MatchOptionList().
        IDC_MATCH_IGNORE_CASE = 1020,
        IDC_MATCH_WIDTH = 1021,
        IDC_MATCH_KANA = 1022,
        IDC_MATCH_ROMAJI = 1023,
        IDC_MATCH_REGEX = 1024,
    };

    CFindDlg(IViewerPrompts& prompts, QWidget* parent = nullptr);
    ~CFindDlg() override;

    // OK (the button or Enter): reads the choices; an empty name without a condition gives
    // "検索対象が空欄です", a condition that cannot be read its message; the dialog stays
    // open after either.
    void OnSearchButton();
    void done(int result) override;

    QLineEdit* NameEdit() const { return m_pName; }
    QRadioButton* Radio(int id) const;  // IDC_TYPE_FILES .. IDC_SCOPE_ALL
    QCheckBox* MatchBox(int id) const;  // IDC_MATCH_IGNORE_CASE .. IDC_MATCH_REGEX
    CFindFilterPanel* FilterPanel() const { return m_pFilterPanel; }
    // Opens or closes the conditions part (the 詳細 button).
    void ShowFilters(bool show);

    SearchType m_nSearchType = SearchType::SEARCH_FILES;
    SearchScope m_nSearchScope = SearchScope::SCOPE_CURRENT;
    std::u16string m_strSearchText;
    CSearchFilter m_filter;  // empty unless the conditions part was open
    CMatchOptions m_matchOptions;
    // After OK: the text made into the pattern the walk tests names with, and what the
    // user should be told about it (such as a missing romaji dictionary), or nothing.
    std::optional<CNamePattern> m_pattern;
    std::u16string m_strNotice;
    // The romaji dictionary its owner keeps, asked for only when romaji is checked; unset:
    // one is read for this search.
    std::function<CRomajiDictionary*()> m_romajiDictionary;

private:
    void OnInitDialog();
    void OnDestroy();

    IViewerPrompts& m_prompts;
    QLineEdit* m_pName;
    QRadioButton* m_pRadios[6];
    std::unique_ptr<CMatchOptionBoxes> m_pMatch;
    bool m_bDestroyed = false;
    CFindFilterPanel* m_pFilterPanel;
    QPushButton* m_pFilterToggle;
};
