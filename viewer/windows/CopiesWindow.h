#pragma once
// The コピーを調べる window: for each file under a folder of the open catalog, which other
// catalogs of the library hold a copy (FindCopies), so what would be lost with this disk.
//
// Ask runs the search as a CQuestionRun over the library's catalogs, the open catalog's
// file as the subject (added to them when the library has no entry for it): a progress bar
// with the files read and 中止 show while it runs, the result is taken once on the queued
// call, and closing the window stops the job and waits for it. On top the folder's summary
// (files, bytes, the share with a copy elsewhere, the catalogs holding the most), then each
// file with its copies; a file with no copy is marked コピーなし. コピーのないファイルだけ
// shows those alone. A catalog that could not be read is named under the list. A double
// click shows the file in the main window. The list exports to a file (ANSI, UTF-16 LE).
// The window's size and the check box are remembered in the profile.
// A top-level window of its own, user-interface thread only.

#include "CopyFinder.h"
#include "ListExport.h"
#include "QuestionRun.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CCopiesModel;
class ILibraryHost;
class IViewerPrompts;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

class CCopiesWindow : public QWidget {
    Q_OBJECT
public:
    // host and prompts must outlive the window. libraryFolder: where the library lives.
    CCopiesWindow(ILibraryHost& host, IViewerPrompts& prompts, std::string libraryFolder, QWidget* parent = nullptr);
    ~CCopiesWindow() override;

    // Stops a running search and asks about folderPath ("\Photos\2019"; empty: the whole
    // catalog) of the catalog file at subjectPath. False when it could not start (the user
    // has been told why).
    bool Ask(const std::string& subjectPath, const std::u16string& folderPath);
    void CancelSearch();
    bool IsSearchRunning() const { return m_pRun->IsRunning(); }
    void OpenFile(const QModelIndex& index);
    void ExportList(ExportEncoding encoding);

    CCopiesModel& Model() const { return *m_pModel; }
    QTreeView* ListView() const { return m_pList; }
    QString SummaryText() const;
    QString ProblemText() const;

signals:
    void SearchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StopSearch();
    void OnDone(CCopiesResult result, std::vector<CKeyCatalog> catalogs);
    void OnEnded(const QString& failure);
    void EnableControls();
    void ShowMessage(const QString& text);

    ILibraryHost& m_host;
    IViewerPrompts& m_prompts;
    const std::string m_strLibraryFolder;
    std::string m_strSubject;
    std::u16string m_strFolder;
    CCopiesModel* m_pModel;
    QLabel* m_pSummary;
    QCheckBox* m_pOnlyUncopied;
    QPushButton* m_pCancel;
    QProgressBar* m_pProgress;
    QLabel* m_pStatus;
    QTreeView* m_pList;
    QLabel* m_pProblems;
    QPushButton* m_pExportAnsi;
    QPushButton* m_pExportUtf16;
    // Made once the controls it is given are; last member: its destructor stops the worker.
    std::unique_ptr<CQuestionRun<CCopiesResult>> m_pRun;
};
