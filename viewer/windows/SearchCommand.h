#pragma once
// The search as the document's two commands: OnFind (ID_FIND) runs the options dialog and
// opens the progress dialog; OnSearchRun (ID_SEARCH_RUN, posted by that dialog) walks the
// tree on a worker thread while the progress dialog counts on the user-interface thread,
// then hands the hits to the views and closes the dialog. The sequence of states keeps its
// order: "検索中" (or "中止中..."), "結果表示の準備中", closed.
//
// While a search runs the tree and the result list belong to the walk: the windows grey
// every command that reads them, the result view has dropped its rows, and the main
// window's contents take no input. Stop (closing the program) cancels the walk and waits.

#include "QuorrinDoc.h"
#include "ViewerWindowsTestOptions.h"

#include <QObject>

#include <functional>
#include <memory>

class CFindDlg;
class CRomajiDictionary;
class CFindStatusDlg;
class IViewerPrompts;
class QWidget;

class CSearchCommand : public QObject {
    Q_OBJECT
public:
    struct CHooks {
        std::function<void(uint32_t)> m_postCommand;  // queue a command for the main window
        std::function<void(uint32_t)> m_showStatus;   // ID_SHOW_STATUS with a string id
        std::function<void()> m_searchStarting;       // views drop what the walk changes
        std::function<void(bool)> m_setBusy;          // the main window's input off / on
        std::function<QWidget*()> m_mainWindow;
    };

    // testOptions: the application's (it outlives this command).
    CSearchCommand(CQuorrinDoc& doc, IViewerPrompts& prompts, CHooks hooks,
                   const CViewerWindowsTestOptions& testOptions);
    ~CSearchCommand() override;

    void OnFind();
    void OnSearchRun();
    // Cancels a running walk and waits for it; the progress dialog closes.
    void Stop();
    bool IsSearching() const { return m_doc.GetState() == CQuorrinDoc::State::searching; }

    CFindStatusDlg& StatusDlg() { return *m_pFindStatusDlg; }
    CFindDlg* FindDlg() const { return m_pFindDlg.get(); }

signals:
    void SearchFinished();

private:
    void FinishSearch();

    CQuorrinDoc& m_doc;
    IViewerPrompts& m_prompts;
    CHooks m_hooks;
    const CViewerWindowsTestOptions& m_testOptions;
    std::unique_ptr<CFindDlg> m_pFindDlg;
    std::unique_ptr<CFindStatusDlg> m_pFindStatusDlg;
    bool m_bCancelRequested = false;  // キャンセル before the walk started
    bool m_bNoticeShown = false;      // the matching options' notice was shown once
    // Read at the first romaji search and kept for the next ones (reading takes longer
    // than a walk over a million names).
    std::unique_ptr<CRomajiDictionary> m_pRomaji;
};
