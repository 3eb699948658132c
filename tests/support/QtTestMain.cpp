// The main of the window tests: one QApplication on the offscreen platform for all tests,
// a profile (QSettings) and a catalog library in a temporary folder, never the user's own,
// and dates in UTC.
// A suite that needs the application names set defines QUORRIN_TEST_APPLICATION.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform warns about every top-level window it cannot size-hint; that says
// nothing about the code under test.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("propagateSizeHints")))
        return;
    g_previousHandler(type, context, message);
}
}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TZ", "UTC", 1);
    QTemporaryDir profileDir;
    if (!profileDir.isValid())
        return 2;
    ::setenv("XDG_CONFIG_HOME", profileDir.path().toLocal8Bit().constData(), 1);
    // The catalog library too: a test never reads or writes the user's own.
    ::setenv("XDG_DATA_HOME", (profileDir.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    g_previousHandler = qInstallMessageHandler(FilterMessages);
    QApplication app(argc, argv);
#ifdef QUORRIN_TEST_APPLICATION
    QApplication::setOrganizationName(QStringLiteral("Quorrin"));
    QApplication::setApplicationName(QStringLiteral(QUORRIN_TEST_APPLICATION));
#endif
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profileDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
