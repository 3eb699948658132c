#include "BrindletApp.h"

#include "BrindletDlg.h"
#include "CommandLineInfo.h"
#include "ConsoleSave.h"
#include "InterruptSignals.h"
#include "QtUserPrompts.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#ifndef BRINDLET_VERSION_MAJOR
#error "BRINDLET_VERSION_MAJOR comes from the CMake project version"
#endif

QString CBrindletApp::ProductName() { return QStringLiteral("Brindlet"); }
int CBrindletApp::VersionMajor() { return BRINDLET_VERSION_MAJOR; }
int CBrindletApp::VersionMinor() { return BRINDLET_VERSION_MINOR; }

QIcon CBrindletApp::AppIcon()
{
    // A folder with a small disk in front of it: "the structure of a folder, kept".
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal u = size / 16.0;
        painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), qMax<qreal>(1.0, u * 0.6)));
        painter.setBrush(QColor(0xf2, 0xc0, 0x4c));
        QPainterPath folder;
        folder.moveTo(1 * u, 3 * u);
        folder.lineTo(6 * u, 3 * u);
        folder.lineTo(7.5 * u, 4.5 * u);
        folder.lineTo(15 * u, 4.5 * u);
        folder.lineTo(15 * u, 13 * u);
        folder.lineTo(1 * u, 13 * u);
        folder.closeSubpath();
        painter.drawPath(folder);
        painter.setPen(QPen(QColor(0x20, 0x3a, 0x70), qMax<qreal>(1.0, u * 0.6)));
        painter.setBrush(QColor(0x3b, 0x6e, 0xc8));
        painter.drawRoundedRect(QRectF(7.5 * u, 8 * u, 8 * u, 7.5 * u), u, u);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(9.5 * u, 8 * u, 4 * u, 3 * u));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

CBrindletApp::CBrindletApp(int& argc, char** argv) : m_pApp(std::make_unique<QApplication>(argc, argv))
{
    QApplication::setOrganizationName(QString::fromLatin1(PROFILE_ORGANIZATION));
    QApplication::setApplicationName(QString::fromLatin1(PROFILE_APPLICATION));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2").arg(VersionMajor()).arg(VersionMinor()));
    QApplication::setWindowIcon(AppIcon());
}

CBrindletApp::~CBrindletApp() = default;

int CBrindletApp::InitInstance(const CMyCommandLineInfo& cmdInfo)
{
    CQtUserPrompts prompts;
    CBrindletDlg dialog(prompts, cmdInfo.m_bCommandLine, cmdInfo.m_strTarget, cmdInfo.m_strSaveTo);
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
    return int(dialog.LastSaveHadWarnings() ? SaveExitStatus::partial : SaveExitStatus::complete);
}
