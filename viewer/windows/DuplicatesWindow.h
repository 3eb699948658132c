#pragma once
// The 重複ファイル... window: files believed to hold the same content across catalogs, found
// from the catalog files alone (FindDuplicates), without any disk mounted.
//
// Its options: the scope (ライブラリ全体, 選択したカタログ - the catalogs selected in the
// library window -, 開いているカタログ), 最小サイズ (the find dialog's size texts, "10M"; empty
// files only with 0), the rules (通常, 内容のみ, 名前とサイズ, サイズのみ), 日時を無視 and
// 複数のカタログにまたがるものだけ. 検索 runs the search as a CQuestionRun: a progress bar
// with the files read and 中止 show while it runs, the result is taken once on the queued
// call, and closing the window stops the job and waits for it. A catalog that could not be
// read is named under the list; the groups of the others are shown all the same.
//
// A double click on a member opens its catalog in the main window with the member selected
// (ILibraryHost::OpenLibraryHit). The list exports to a file (ANSI, UTF-16 LE), one line per
// member. The window's size and its options are remembered in the profile.
// A top-level window of its own, user-interface thread only.

#include "CatalogLibrary.h"
#include "DuplicateFinder.h"
#include "ListExport.h"
#include "QuestionRun.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDuplicatesModel;
class ILibraryHost;
class IViewerPrompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeView;

class CDuplicatesWindow : public QWidget {
    Q_OBJECT
public:
    enum class Scope { library, selected, open };

    // Where the catalogs come from: the library's folder, the catalogs selected in the library
    // window now (empty when none or no such window), the open catalog's file now (empty
    // when none is open).
    struct CSources {
        std::string m_strLibraryFolder;
        std::function<std::vector<CLibraryCatalog>()> m_selected;
        std::function<std::string()> m_openCatalog;
    };

    // host and prompts must outlive the window.
    CDuplicatesWindow(ILibraryHost& host, IViewerPrompts& prompts, CSources sources, QWidget* parent = nullptr);
    ~CDuplicatesWindow() override;

    void SetScope(Scope scope);
    Scope CurrentScope() const;
    // Starts the search with the options shown; false when it could not start (the user has
    // been told why).
    bool StartSearch();
    void CancelSearch();
    bool IsSearchRunning() const { return m_pRun->IsRunning(); }
    // Opens the member of a child row in the main window.
    void OpenMember(const QModelIndex& index);
    // Asks for a file and exports the list to it; the result is shown.
    void ExportList(ExportEncoding encoding);

    CDuplicatesModel& Model() const { return *m_pModel; }
    QTreeView* ListView() const { return m_pList; }
    QString SummaryText() const;
    QString ProblemText() const;

signals:
    // A search has ended (done, cancelled or failed) and what it found is shown.
    void SearchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool Catalogs(std::vector<CKeyCatalog>& catalogs);
    void OnDone(CDuplicateResult result, std::vector<CKeyCatalog> catalogs);
    void OnEnded(const QString& failure);
    void EnableControls();
    void FitColumns();
    void ShowMessage(const QString& text);
    void RestoreSettings();
    void SaveSettings() const;

    ILibraryHost& m_host;
    IViewerPrompts& m_prompts;
    CSources m_sources;
    CDuplicatesModel* m_pModel;
    QRadioButton* m_pScopeLibrary;
    QRadioButton* m_pScopeSelected;
    QRadioButton* m_pScopeOpen;
    QLineEdit* m_pMinSize;
    QComboBox* m_pRules;
    QCheckBox* m_pAnyTime;
    QCheckBox* m_pAcross;
    QPushButton* m_pSearch;
    QPushButton* m_pCancel;
    QProgressBar* m_pProgress;
    QLabel* m_pStatus;
    QTreeView* m_pList;
    QLabel* m_pSummary;
    QLabel* m_pProblems;
    QPushButton* m_pExportAnsi;
    QPushButton* m_pExportUtf16;
    // Made once the controls it is given are; last member: its destructor stops the worker.
    std::unique_ptr<CQuestionRun<CDuplicateResult>> m_pRun;
};
