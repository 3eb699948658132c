#include "BrindletApp.h"

#include "BrindletDlg.h"
#include "BrindletProduct.h"
#include "CommandLineInfo.h"
#include "ConsoleSave.h"
#include "InterruptSignals.h"
#include "JapaneseTranslations.h"
#include "QtUserPrompts.h"

#include <QApplication>
#include <QTimer>

CBrindletApp::CBrindletApp(int& argc, char** argv) : m_pApp(std::make_unique<QApplication>(argc, argv))
{
    using namespace BrindletProduct;
    QApplication::setOrganizationName(QString::fromLatin1(PROFILE_ORGANIZATION));
    QApplication::setApplicationName(QString::fromLatin1(PROFILE_APPLICATION));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2").arg(VersionMajor()).arg(VersionMinor()));
    QApplication::setWindowIcon(AppIcon());
    InstallJapaneseTranslations();
}

CBrindletApp::~CBrindletApp() = default;

int CBrindletApp::InitInstance(const CMyCommandLineInfo& cmdInfo)
{
    CQtUserPrompts prompts;
    CBrindletDlg dialog(prompts, cmdInfo.m_bCommandLine, cmdInfo.m_strTarget, cmdInfo.m_strSaveTo);
    dialog.SetLibraryChoice({cmdInfo.m_bLibrary, cmdInfo.m_label});
    dialog.SetThreads(cmdInfo.m_nThreads);
    dialog.SetHashChoice(cmdInfo.m_bHash);
    dialog.SetRecording({cmdInfo.m_bPlain, cmdInfo.OptionsText()});
    // Ctrl-C or SIGTERM from the terminal closes the dialog, which stops a running save
    // and removes its temporary; then the process ends by that signal.
    QTimer interruptPoll;
    interruptPoll.setInterval(100);
    QObject::connect(&interruptPoll, &QTimer::timeout, &dialog, [&dialog] {
        if (InterruptSignal() != 0)
            dialog.done(QDialog::Rejected);
    });
    interruptPoll.start();
    dialog.exec();
    if (const int sig = InterruptSignal(); sig != 0)
        EndByInterrupt(sig);
    // Like the terminal mode, a command-line start reports whether its catalog was written,
    // and whether completely; an interactive session ends with 0.
    if (!cmdInfo.m_bCommandLine)
        return int(SaveExitStatus::complete);
    if (!dialog.LastSaveSucceeded())
        return int(SaveExitStatus::failed);
    if (dialog.LastLibraryAddFailed())
        return int(SaveExitStatus::libraryFailed);
    return int(dialog.LastSaveHadWarnings() ? SaveExitStatus::partial : SaveExitStatus::complete);
}
