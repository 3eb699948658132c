// Brindlet: saves the structure of a folder into a structure file.
//
// With a display the main dialog runs (and, given /target and /saveto, starts the save by
// itself). Without one, command-line mode runs the same job on the terminal and
// interactive mode prints the usage.

#include "CommandLineInfo.h"
#include "ConsoleSave.h"

#ifdef QUORRIN_HAVE_GUI
#include "BrindletApp.h"
#endif

#include <cstdio>
#include <cstdlib>

#ifdef QUORRIN_HAVE_GUI
namespace {
// A window can open when some display or a Qt platform is named.
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}
}  // namespace
#endif

int main(int argc, char** argv)
{
    CMyCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(argc, argv);
    cmdInfo.CheckComplete();

#ifdef QUORRIN_HAVE_GUI
    if (HasDisplay()) {
        CBrindletApp app(argc, argv);
        return app.InitInstance(cmdInfo);
    }
#endif
    if (cmdInfo.m_bCommandLine)
        return RunSaveOnConsole(cmdInfo.m_strTarget, cmdInfo.m_strSaveTo);
    // Without a window the dialog cannot open; say how to use the terminal instead.
    cmdInfo.ShowUsage();
}
