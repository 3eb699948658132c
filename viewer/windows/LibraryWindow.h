#pragma once
// The library window: the list of catalogs (label, saved folder, date, counts, note, the
// catalog file, a mark for a missing one) with 追加..., 削除, ラベルを編集, メモを編集, 監視フォルダ,
// 最新の状態にする, 重複ファイル... (the duplicates window over the selected catalogs, shown by the
// host) and 索引を更新, and below it the search across the library
// (CLibrarySearchPanel).
//
// The window opens the library (CCatalogLibrary) in its folder on the user-interface thread
// and keeps it open; every change is one transaction of the library, and the list is read
// again after it. Another process's changes (qdx, Brindlet) show when the window is next
// activated or refreshed.
//
// 索引を更新 runs UpdateLibraryIndex as a CBackgroundJob over a copy of the list: a progress
// bar and 中止 show while it runs, and the earlier index stays usable throughout (a
// cancelled update changes nothing). The window also starts it by itself when the list it
// shows has a part missing or stale, once per revision of the list: a catalog that cannot be
// read, or an update the user stopped, does not start it again until the list changes; such
// an update reports in the status line only. Closing the window stops both jobs and waits
// for them.

#include "ViewerWindowsTestOptions.h"
#include "BackgroundJob.h"
#include "CatalogLibrary.h"
#include "LibraryIndex.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CLibraryModel;
class CLibrarySearchPanel;
class ILibraryHost;
class IViewerPrompts;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;

class CLibraryWindow : public QWidget {
    Q_OBJECT
public:
    // host and prompts must outlive the window. libraryFolder: where the library lives
    // (CCatalogLibrary::DefaultFolder() in the program).
    CLibraryWindow(ILibraryHost& host, IViewerPrompts& prompts, std::string libraryFolder, QWidget* parent = nullptr);
    ~CLibraryWindow() override;
    // Before the window is used (ViewerWindowsTestOptions.h).
    void SetTestOptions(CViewerWindowsTestOptions options) { m_testOptions = std::move(options); }

    // Opens the library when it is not open yet (saying why when it cannot be), looks at
    // the catalog files and watched folders (Refresh) and shows the list.
    void OpenLibrary();
    bool IsLibraryOpen() const { return m_pLibrary != nullptr; }

    // The commands of the buttons.
    void OnAdd();
    void OnRemove();
    void OnEditLabel();
    void OnEditNote();
    // 再保存: Brindlet saves the selected catalog's folder again into the same file, so the
    // entry (label, note) stays and only its contents change.
    void OnResave();
    void OnAddWatchFolder();
    void OnRemoveWatchFolder(const std::string& folder);
    void OnRefresh();
    void OnUpdateIndex();
    void OnCancelIndex();
    // Cancels and waits for both jobs (the main window is closing).
    void StopJobs();
    bool IsIndexRunning() const { return m_indexJob.IsRunning(); }

    CLibraryModel& Model() const { return *m_pModel; }
    QTableView* ListView() const { return m_pList; }
    CLibrarySearchPanel* SearchPanel() const { return m_pSearch; }
    // The selected catalogs (all rows of the selection), in the list's order.
    std::vector<CLibraryCatalog> SelectedCatalogs() const;
    // The list's columns to the width of their texts (first: as the window opens).
    void FitColumns(bool first);

signals:
    // The index update has ended (done, cancelled or failed) and its outcome is shown.
    void IndexUpdateFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Reads the list again, keeping the selection by entry id; also when another process
    // has changed it. Nothing happens while a cell is being edited.
    void Reload();
    void ShowError(const std::u16string& text);
    bool CommitEdit(int64_t id, int column, const std::u16string& text);
    void EditSelected(int column);
    void FillWatchMenu();
    void EnableControls();
    void OnIndexTimer();
    void OnIndexFinished(unsigned serial);
    // Starts an update of the index, unasked, when the list's revision has not had one and a
    // catalog that is there has no fresh part.
    void UpdateIndexIfStale();
    void StartIndexUpdate(bool asked);

    ILibraryHost& m_host;
    IViewerPrompts& m_prompts;
    const std::string m_strFolder;
    std::unique_ptr<CCatalogLibrary> m_pLibrary;  // null until opened (or when it cannot be)
    int64_t m_revision = -1;                      // of the list shown
    CLibraryModel* m_pModel;
    QTableView* m_pList;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QPushButton* m_pEditLabel;
    QPushButton* m_pEditNote;
    QPushButton* m_pResave;
    CViewerWindowsTestOptions m_testOptions;
    QToolButton* m_pWatch;
    QMenu* m_pWatchMenu;
    QPushButton* m_pRefresh;
    QPushButton* m_pDuplicates;
    QPushButton* m_pUpdateIndex;
    QPushButton* m_pCancelIndex;
    QProgressBar* m_pIndexProgress;
    QLabel* m_pStatus;
    QLabel* m_pRefreshNote;  // the last look at the files' notes (left out, or a file left out); hidden when none
    CLibrarySearchPanel* m_pSearch;
    QTimer m_indexTimer{this};
    unsigned m_nIndexSerial = 0;
    bool m_bIndexAsked = false;                      // the running update was asked for (索引を更新)
    int64_t m_nCheckedRevision = -1;                 // the list's revision last looked at for a stale index
    CBackgroundJob<CIndexUpdateOutcome> m_indexJob;  // last member: its destructor stops the worker
};
