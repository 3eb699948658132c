#pragma once
// The search part of the library window: a search text, "選択したカタログだけ", 検索 / 中止,
// the same 一致の条件 boxes as 検索 (CMatchOptionBoxes, remembered in the profile section
// "Library find", all off at first: case counts unless its box is ticked) and the same 詳細
// part (CFindFilterPanel, blank whenever the window opens, counting only while open), and
// the hits: label, path, size, date, sortable by each column. Opening a hit (double click,
// Enter, 開く) asks the host to open that catalog in the main window and jump to the hit.
//
// The search runs catalog by catalog, each as a CBackgroundJob over a copy of that catalog's
// entry: the worker collects the catalog's hits into its own result, which the panel takes
// once when the job has ended and appends to the list before it starts the next catalog.
// So the first catalogs' hits show while later ones are searched, and the user-interface
// thread never reads what a worker writes (a 100 ms timer meanwhile shows the hit counter).
// At most MAX_SHOWN_HITS hits are kept, so a pattern that matches nearly everything cannot
// exhaust memory.

#include "BackgroundJob.h"
#include "CatalogLibrary.h"
#include "LibrarySearch.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFindFilterPanel;
class CLibrarySearchModel;
class CMatchOptionBoxes;
class CRomajiDictionary;
class ILibraryHost;
class IViewerPrompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class CLibrarySearchPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr size_t MAX_SHOWN_HITS = 200000;

    // The catalogs to search, in the library's order: all, or only the selected ones.
    using CatalogSource = std::function<std::vector<CLibraryCatalog>(bool selectedOnly)>;

    // host and prompts must outlive the panel; libraryFolder holds the name index.
    CLibrarySearchPanel(ILibraryHost& host, IViewerPrompts& prompts, CatalogSource catalogs, std::string libraryFolder,
                        QWidget* parent = nullptr);
    // Stops a running search and waits for its worker.
    ~CLibrarySearchPanel() override;

    // 検索: starts a search of the text field over the catalogs; refused while one runs. An
    // empty text without a condition, a condition that cannot be read and a text the options
    // cannot search (an invalid regular expression) are refused with their message.
    void OnSearch();
    // 中止: the running search ends at its next check and shows the hits found so far.
    void OnCancel();
    // Opens the hit of row in the main window.
    void OnOpenHit(int row);
    // Cancels, waits and drops the result (closing the window).
    void Stop();
    // From 検索 until the last catalog's hits are shown (or the search was stopped).
    bool IsSearchRunning() const { return m_bSearching; }

    CLibrarySearchModel& Model() const { return *m_pModel; }
    QTableView* ResultView() const { return m_pResults; }
    QLineEdit* TextEdit() const { return m_pText; }
    const CMatchOptionBoxes& MatchBoxes() const { return *m_pMatch; }
    CFindFilterPanel* FilterPanel() const { return m_pFilterPanel; }
    // Opens or closes the 詳細 part.
    void ShowFilters(bool show);
    // What the running or last search asked for.
    const CLibrarySearchRequest& Request() const { return m_request; }

signals:
    // The search has ended and its hits are shown.
    void SearchFinished();

private:
    // What one catalog's job hands over.
    struct CResult {
        std::vector<CLibraryHit> m_hits;
        CLibrarySearchOutcome m_outcome;
        bool m_bCapped = false;  // stopped at the hits still allowed
    };
    // Starts the job of the next catalog, or ends the search when none is left.
    void StartNext();
    void OnFinished(unsigned serial);
    void EndSearch();
    void OnTimer();
    void EnableControls();
    QString SummaryText() const;

    ILibraryHost& m_host;
    IViewerPrompts& m_prompts;
    CatalogSource m_catalogs;
    std::string m_strLibraryFolder;
    QLineEdit* m_pText;
    QCheckBox* m_pSelectedOnly;
    QPushButton* m_pSearch;
    QPushButton* m_pCancel;
    QPushButton* m_pOpen;
    QTableView* m_pResults;
    QLabel* m_pStatus;
    std::unique_ptr<CMatchOptionBoxes> m_pMatch;
    QPushButton* m_pFilterToggle;
    CFindFilterPanel* m_pFilterPanel;
    CLibrarySearchModel* m_pModel;
    // Read when a romaji search first needs it; used by one search's jobs at a time.
    std::unique_ptr<CRomajiDictionary> m_pRomaji;
    QTimer m_timer{this};
    unsigned m_nSerial = 0;
    // The running search (user-interface thread only).
    bool m_bSearching = false;
    CLibrarySearchRequest m_request;
    std::vector<CLibraryCatalog> m_queue;  // the catalogs to search, in order
    size_t m_nNext = 0;                    // the catalog whose job runs or comes next
    std::vector<CLibraryProblem> m_problems;
    bool m_bCancelled = false;
    bool m_bCapped = false;
    std::u16string m_strNotice;     // what the pattern does less than asked (a missing dictionary)
    CBackgroundJob<CResult> m_job;  // last member: its destructor stops the worker first
};
