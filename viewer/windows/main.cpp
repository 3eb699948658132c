// Quorrin: opens a structure file and shows the saved folder tree.

#include "QtClipboard.h"
#include "QtViewerPrompts.h"
#include "QuorrinApp.h"
#include "ViewerProfile.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(CViewerProfile::ORGANIZATION));
    QApplication::setApplicationName(QString::fromLatin1(CViewerProfile::APPLICATION));
    QApplication::setDesktopFileName(QStringLiteral("quorrin"));
    CQtViewerPrompts prompts;
    CQtClipboard clipboard;
    CQuorrinApp theApp(prompts, clipboard);
    if (!theApp.InitInstance(QApplication::arguments()))
        return 1;
    return app.exec();
}
