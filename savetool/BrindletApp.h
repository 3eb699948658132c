#pragma once
// CBrindletApp: the save tool with a display. Owns the QApplication, names the profile
// (BrindletProduct) and runs the main dialog modally; the process ends when the dialog
// closes.

#include <memory>

class CMyCommandLineInfo;
class QApplication;

class CBrindletApp {
public:
    // Creates the QApplication; argc and argv must outlive the object.
    CBrindletApp(int& argc, char** argv);
    ~CBrindletApp();

    // Runs dialog 102 with the parsed command line (which must already have passed
    // CheckComplete) and returns the process's exit status: 0, except in command-line mode
    // the terminal's statuses (SaveExitStatus): 1 when the automatic save did not write its
    // catalog, 2 for a partial one, 3 when it could not go into the library as asked.
    int InitInstance(const CMyCommandLineInfo& cmdInfo);

private:
    std::unique_ptr<QApplication> m_pApp;
};
