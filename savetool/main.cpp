// Brindlet: saves the structure of a folder into a structure file.

#include "CommandLineInfo.h"
#include "ConsoleSave.h"

#include <cstdio>
#include <cstdlib>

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

int main(int argc, char** argv)
{
    CMyCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(argc, argv);
    cmdInfo.CheckComplete();

    if (cmdInfo.m_bCommandLine && !HasDisplay())
        return RunSaveOnConsole(cmdInfo.m_strTarget, cmdInfo.m_strSaveTo);
    if (cmdInfo.m_bCommandLine)
        return RunSaveOnConsole(cmdInfo.m_strTarget, cmdInfo.m_strSaveTo);
    // Without a window the dialog cannot open; say how to use the terminal instead.
    cmdInfo.ShowUsage();
}
