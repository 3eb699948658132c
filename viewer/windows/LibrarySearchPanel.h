#pragma once
// The search part of the library window: a search text (the one-catalog search's wildcard
// rule), "選択したカタログだけ", 検索 / 中止, and the hits with the catalog's label in front.
// Opening a hit (double click, Enter, 開く) asks the host to open that catalog in the main
// window and jump to the hit.
//
// The search runs as a CBackgroundJob over a copy of the catalogs to search; the worker
// collects its hits into its own result, which the panel takes once when the job has ended
// (a 100 ms timer meanwhile shows the job's hit counter). At most MAX_SHOWN_HITS hits are
// kept, so a pattern that matches nearly everything cannot exhaust memory.

#include "BackgroundJob.h"
#include "CatalogLibrary.h"
#include "LibrarySearch.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CLibrarySearchModel;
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
    CLibrarySearchPanel(ILibraryHost& host, IViewerPrompts& prompts, CatalogSource catalogs,
                        std::string libraryFolder, QWidget* parent = nullptr);
    // Stops a running search and waits for its worker.
    ~CLibrarySearchPanel() override;

    // 検索: starts a search of the text field over the catalogs; refused while one runs.
    void OnSearch();
    // 中止: the running search ends at its next check and shows the hits found so far.
    void OnCancel();
    // Opens the hit of row in the main window.
    void OnOpenHit(int row);
    // Cancels, waits and drops the result (closing the window).
    void Stop();
    bool IsSearchRunning() const { return m_job.IsRunning(); }

    CLibrarySearchModel& Model() const { return *m_pModel; }
    QTableView* ResultView() const { return m_pResults; }

signals:
    // The search has ended and its hits are shown.
    void SearchFinished();

private:
    struct CResult {
        std::vector<CLibraryHit> m_hits;
        std::vector<CLibraryCatalog> m_catalogs;  // the ones searched
        CLibrarySearchOutcome m_outcome;
        bool m_bCapped = false;  // stopped at MAX_SHOWN_HITS
    };
    void OnFinished(unsigned serial);
    void OnTimer();
    void EnableControls();
    QString SummaryText(const CResult& result) const;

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
    CLibrarySearchModel* m_pModel;
    QTimer m_timer{this};
    unsigned m_nSerial = 0;
    CBackgroundJob<CResult> m_job;  // last member: its destructor stops the worker first
};
