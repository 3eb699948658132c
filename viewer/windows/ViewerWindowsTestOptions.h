#pragma once
// What a test may change in the viewer's windows, all in one place. The application object
// takes them with CQuorrinApp::SetTestOptions (at any time; each field is read when its
// moment comes); outside tests every field stays at its default, read as a plain member.

#include <QString>
#include <QStringList>

#include <functional>

class CFindDlg;
struct CSystemPaths;

struct CViewerWindowsTestOptions {
    // Runs the search's options dialog in place of its modal loop (a test fills it in and
    // answers); returns the dialog's result. Empty: the dialog runs as usual (exec).
    std::function<int(CFindDlg&)> m_runFindDlg = {};
    // InitInstance leaves the main window hidden and unfocused, for tests that only look
    // at what the start did.
    bool m_bHideMainWindow = false;
    // Where ディスクと照合 looks for the catalog's disk (fixtures); null: the system's own places.
    const CSystemPaths* m_pSystemPaths = nullptr;
    // Starts a program of the suite on its own (the library window's 再保存 runs Brindlet);
    // returns whether it started. Empty: QProcess::startDetached.
    std::function<bool(const QString& program, const QStringList& arguments)> m_startProgram = {};
};
