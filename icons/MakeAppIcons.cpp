// Writes the launcher's icon files of Brindlet and Quorrin into the folder given: a PNG
// for every hicolor size and one SVG each, drawn by the programs' own icon code, so the
// launcher shows what the window's title bar shows. Run at build time, without a display.

#include "AppIconFiles.h"
#include "BrindletProduct.h"
#include "QuorrinProduct.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeAppIcons FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QString error;
    if (!WriteAppIconFiles(BrindletProduct::AppIcon(), QStringLiteral("brindlet"), folder, error) ||
        !WriteAppIconFiles(QuorrinProduct::AppIcon(), QStringLiteral("quorrin"), folder, error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
