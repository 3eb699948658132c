// Quorrin: opens a catalog and shows the saved folder tree.

#include "JapaneseTranslations.h"
#include "QtClipboard.h"
#include "QtViewerPrompts.h"
#include "QuorrinApp.h"
#include "ViewerProfile.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // An export that reaches a file-size limit fails with a message instead of ending the
    // process; its temporary goes and the earlier file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(CViewerProfile::ORGANIZATION));
    QApplication::setApplicationName(QString::fromLatin1(CViewerProfile::APPLICATION));
    QApplication::setDesktopFileName(QStringLiteral("quorrin"));
    InstallJapaneseTranslations();
    CQtViewerPrompts prompts;
    CQtClipboard clipboard;
    // argv, not QApplication::arguments(): those are text, and a file name that is not
    // UTF-8 would come back as another name. QApplication has taken its own options out.
    return RunQuorrin(argc, argv, prompts, clipboard);
}
