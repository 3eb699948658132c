#pragma once
// CQuorrinApp: the viewer's application object. Starts the program (profile, recent-file
// list, document, main frame and views, the file named on the command line), owns the
// recent-file list, opens files (open dialog, recent files, dropped files one after the
// other) and is the document's host: commands the load thread posts come back here on the
// user-interface thread and go into the frame's command routing.
//
// Owns the document and everything around it. The prompts and the clipboard are not owned
// and must outlive the application object. A QApplication must exist.

#include "CmdTarget.h"
#include "DocumentHost.h"

#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>

class CDocumentCommands;
class CMainFrame;
class CQuorrinDoc;
class CReadStatusDlg;
class CRecentFileList;
class CSearchCommand;
class IClipboard;
class IViewerPrompts;

class CQuorrinApp : public QObject, public IDocumentHost, public CCmdTarget {
    Q_OBJECT
public:
    CQuorrinApp(IViewerPrompts& prompts, IClipboard& clipboard);
    ~CQuorrinApp() override;

    // Start-up: recent files, document, frame and views; then the file of the command line
    // (the first argument after the program's name; further ones are ignored). False when
    // that file cannot be opened: the program ends. The main window is shown on success.
    bool InitInstance(const QStringList& arguments, bool show = true);

    // Opens path as if chosen in the open dialog; false when the open was refused.
    bool OpenDocumentFile(const QString& path);
    // Dropped files wait in a queue and open one after the other.
    void OpenDroppedFiles(const QStringList& paths);
    // The main window is closing: posted commands are dropped, a search and a load stop.
    void OnFrameClosing();

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CQuorrinDoc& Doc() const { return *m_pDoc; }
    CSearchCommand& Search() const { return *m_pSearch; }
    CReadStatusDlg& ReadStatusDlg() const { return *m_pReadStatusDlg; }
    CRecentFileList& RecentFiles() const { return *m_pRecent; }
    const QString& DocumentPath() const { return m_strDocPath; }
    // "<name> - Quorrin", or "無題 - Quorrin" before any file.
    QString WindowTitle() const;
    bool IsBusy() const;

    // ---- IDocumentHost ----
    void PostCommand(uint32_t id) override;
    void ReportLoadFailure(std::u16string_view text) override;
    void ShowStatus(uint32_t stringId) override;
    void Beep() override;

private:
    void OnFileOpen();
    void OnOpenRecentFile(int index);
    void OnAppAbout();
    void DispatchCommand(uint32_t id);
    void OpenNextDropped();
    void RefreshRecentMenu();

    IViewerPrompts& m_prompts;
    IClipboard& m_clipboard;
    std::unique_ptr<CRecentFileList> m_pRecent;
    std::unique_ptr<CReadStatusDlg> m_pReadStatusDlg;
    std::unique_ptr<CQuorrinDoc> m_pDoc;
    std::unique_ptr<CSearchCommand> m_pSearch;
    std::unique_ptr<CDocumentCommands> m_pDocCommands;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::deque<QString> m_dropped;
    QString m_strDocPath;
    bool m_bClosing = false;
    bool m_bLoadPending = false;  // from an accepted open until ID_LOAD_FINISHED is handled
};
