#pragma once
// CBrindletApp: the save tool with a display. Owns the QApplication, names the profile
// (organisation "Quorrin", application "Brindlet") and runs the main dialog modally;
// the process ends when the dialog closes.

#include <QIcon>
#include <QString>

#include <memory>

class CMyCommandLineInfo;
class QApplication;

class CBrindletApp {
public:
    static constexpr const char* PROFILE_ORGANIZATION = "Quorrin";
    static constexpr const char* PROFILE_APPLICATION = "Brindlet";
    // The application name: caption of every message box of the save tool.
    static constexpr const char* APP_NAME = "Brindlet";

    // Product name and version compiled in from the CMake project version.
    static QString ProductName();
    static int VersionMajor();
    static int VersionMinor();

    // Icon 128: the application icon, drawn at the usual sizes. Needs a QGuiApplication.
    static QIcon AppIcon();

    // Creates the QApplication; argc and argv must outlive the object.
    CBrindletApp(int& argc, char** argv);
    ~CBrindletApp();

    // Runs dialog 102 with the parsed command line (which must already have passed
    // CheckComplete) and returns the process's exit status: 0, except 1 in command-line
    // mode when the automatic save did not write its catalog.
    int InitInstance(const CMyCommandLineInfo& cmdInfo);

private:
    std::unique_ptr<QApplication> m_pApp;
};
