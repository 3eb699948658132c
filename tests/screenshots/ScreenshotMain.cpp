// The main of the screenshot tests: one QApplication on the real X display that
// run-under-xvfb.sh made, a profile and a catalog library in a temporary folder, dates in UTC. The first
// argument after the test options is the folder the pictures go to.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

std::string g_strPictureFolder;

int main(int argc, char** argv)
{
    ::setenv("TZ", "UTC", 1);
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        g_strPictureFolder = argv[1];
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no display: run through run-under-xvfb.sh\n");
        return 77;
    }
    QTemporaryDir profileDir;
    if (!profileDir.isValid())
        return 2;
    ::setenv("XDG_CONFIG_HOME", profileDir.path().toLocal8Bit().constData(), 1);
    ::setenv("XDG_DATA_HOME", (profileDir.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorrin"));
    QApplication::setApplicationName(QStringLiteral("Quorrin"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileDir.path());
    return RUN_ALL_TESTS();
}
