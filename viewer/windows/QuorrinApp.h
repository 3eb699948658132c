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
#include "FrameHost.h"
#include "LibraryHost.h"
#include "ViewerWindowsTestOptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CCompareCommand;
class CCopiesWindow;
class CDuplicatesWindow;
class CDocumentCommands;
class CLibraryWindow;
class CMainFrame;
class CQuorrinDoc;
class CReadStatusDlg;
class CRecentFileList;
class CSearchCommand;
class IClipboard;
class IViewerPrompts;

// The viewer's command line: the file to open, as the bytes the program was given, so a
// name that is not UTF-8 reaches the file system unchanged.
class CViewerCommandLine {
public:
    CViewerCommandLine() = default;
    // The first argument after the program's name; further ones are ignored.
    CViewerCommandLine(int argc, char** argv);

    std::string m_strFileName;  // empty: no file
};

class CQuorrinApp : public QObject, public IDocumentHost, public IFrameHost, public ILibraryHost, public CCmdTarget {
    Q_OBJECT
public:
    CQuorrinApp(IViewerPrompts& prompts, IClipboard& clipboard);
    ~CQuorrinApp() override;

    // Start-up: recent files, document, frame and views; then the file of the command line.
    // False when that file cannot be opened (the user has been told why): the program
    // ends, and the profile keeps the sizes of the last window shown. The main window is
    // shown on success (unless a test says otherwise).
    bool InitInstance(const CViewerCommandLine& cmdInfo);
    // The same with the arguments as text (the program's name first); a file name is
    // taken the way the open dialog's is.
    bool InitInstance(const QStringList& arguments);

    // Opens the file at path (bytes); false when the open was refused. Anything but a
    // regular file is refused with "カタログファイル (*.qdx) 以外は開けません".
    bool OpenDocumentFile(const std::string& path);
    // Opens path as chosen in the open dialog. A name the text cannot give back exactly
    // (see PickedPathBytes) is refused with a message; no other file is opened instead.
    bool OpenDocumentFile(const QString& path);

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CQuorrinDoc& Doc() const { return *m_pDoc; }
    CSearchCommand& Search() const { return *m_pSearch; }
    CCompareCommand& Compare() const { return *m_pCompare; }
    CReadStatusDlg& ReadStatusDlg() const { return *m_pReadStatusDlg; }
    CRecentFileList& RecentFiles() const { return *m_pRecent; }
    // "<name> - Quorrin", or "無題 - Quorrin" before any file.
    QString WindowTitle() const;
    // The library window (ID_LIBRARY); null until first opened.
    CLibraryWindow* LibraryWindow() const { return m_pLibraryWindow.get(); }
    // The duplicates window (ID_FILE_DUPLICATES) and the copies window (ID_FIND_COPIES);
    // null until first opened.
    CDuplicatesWindow* DuplicatesWindow() const { return m_pDuplicatesWindow.get(); }
    CCopiesWindow* CopiesWindow() const { return m_pCopiesWindow.get(); }
    // ViewerWindowsTestOptions.h.
    void SetTestOptions(CViewerWindowsTestOptions options) { m_testOptions = std::move(options); }

    // ---- ILibraryHost ----
    // While a load runs the hit waits for its end (the last one asked for); while a search
    // holds the document it is refused with the error beep.
    void OpenLibraryHit(const std::string& catalogPath, const std::u16string& hitPath) override;
    void ShowDuplicatesOfSelection() override;

    // ---- IFrameHost ----
    bool IsBusy() const override;
    // The main window is closing: posted commands are dropped, a search and a load stop.
    void OnFrameClosing() override;
    // Dropped files (bytes) wait in a queue and open one after the other, once no load
    // and no search holds the document.
    void OpenDroppedFiles(const std::vector<std::string>& paths) override;

    // ---- IDocumentHost ----
    void PostCommand(uint32_t id) override;
    void ReportLoadFailure(std::u16string_view text) override;
    void ReportLoadWarning(std::u16string_view text) override;
    void ShowStatus(uint32_t stringId) override;
    void Beep() override;

private:
    void OnFileOpen();
    void OnOpenRecentFile(int index);
    void OnAppAbout();
    // ID_LIBRARY: shows the library window, made and opened on first use in the user's
    // library folder (CCatalogLibrary::DefaultFolder()).
    void OnLibrary();
    // ID_FILE_DUPLICATES: shows the duplicates window, made on first use.
    CDuplicatesWindow& ShowDuplicates();
    // ID_FIND_COPIES: the copies of the current folder's files, in the copies window.
    void OnFindCopies();
    // A window of its own over the middle of the main window, shown and brought up.
    void ShowOverFrame(QWidget& window, bool first);
    // After a load: the jump a library hit asked for.
    void JumpAfterLoad();
    void DispatchCommand(uint32_t id);
    void OpenNextDropped();
    // A refused open: the message box of a load failure with text.
    void ShowRefusal(const QString& text);
    void RefreshRecentMenu();

    IViewerPrompts& m_prompts;
    IClipboard& m_clipboard;
    CViewerWindowsTestOptions m_testOptions;  // before the commands that read it
    std::unique_ptr<CRecentFileList> m_pRecent;
    std::unique_ptr<CReadStatusDlg> m_pReadStatusDlg;
    std::unique_ptr<CQuorrinDoc> m_pDoc;
    std::unique_ptr<CSearchCommand> m_pSearch;
    std::unique_ptr<CDocumentCommands> m_pDocCommands;
    std::unique_ptr<CCompareCommand> m_pCompare;  // reads the document's tree while it runs
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CLibraryWindow> m_pLibraryWindow;  // a window of its own, not the frame's child
    std::unique_ptr<CDuplicatesWindow> m_pDuplicatesWindow;
    std::unique_ptr<CCopiesWindow> m_pCopiesWindow;
    std::optional<std::u16string> m_pendingJump;  // a library hit, jumped to when its load ends
    // A library hit asked for while a load ran: catalog path and hit, opened after that load.
    std::optional<std::pair<std::string, std::u16string>> m_queuedHit;
    std::deque<std::string> m_dropped;
    QString m_strDocPath;
    QElapsedTimer m_searchClock;  // from the start of the last search walk
    bool m_bClosing = false;
    bool m_bLoadPending = false;  // from an accepted open until ID_LOAD_FINISHED is handled
};

// The program after QApplication: starts the viewer with the file of the command line and
// runs the event loop. 1 when the start failed, else the loop's exit code.
int RunQuorrin(int argc, char** argv, IViewerPrompts& prompts, IClipboard& clipboard);
