// Brindlet: saves the structure of a folder into a catalog.
//
// With a display the main dialog runs (and, given /target and /saveto, starts the save by
// itself). Without one, command-line mode runs the same job on the terminal and
// interactive mode prints the usage.

#include "CommandLineInfo.h"
#include "ConsoleSave.h"
#include "InterruptSignals.h"

#ifdef QUORRIN_HAVE_GUI
#include "BrindletApp.h"
#endif

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef QUORRIN_HAVE_GUI
namespace {
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool SocketExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A local X display is reachable when its socket is there; a remote one is assumed to be.
bool XDisplayReachable(const std::string& display)
{
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return true;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    return SocketExists("/tmp/.X11-unix/X" + number);
}

// A window can open when a Qt platform is named or a display that is there. Qt ends the
// process when its display cannot be reached; a named but absent display therefore counts
// as none, and a command-line save still runs on the terminal.
bool HasDisplay()
{
    if (!Env("QT_QPA_PLATFORM").empty())
        return true;
    const std::string wayland = Env("WAYLAND_DISPLAY");
    if (!wayland.empty() && SocketExists(wayland[0] == '/' ? wayland : Env("XDG_RUNTIME_DIR") + "/" + wayland))
        return true;
    const std::string x = Env("DISPLAY");
    return !x.empty() && XDisplayReachable(x);
}
}  // namespace
#endif

int main(int argc, char** argv)
{
    InstallInterruptHandlers();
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
        return RunSaveOnConsole(cmdInfo.m_strTarget, cmdInfo.m_strSaveTo, cmdInfo.m_nThreads,
                                {cmdInfo.m_bLibrary, cmdInfo.m_label}, cmdInfo.m_bHash,
                                {cmdInfo.m_bPlain, cmdInfo.OptionsText()});
    // Without a window the dialog cannot open; say how to use the terminal instead.
    cmdInfo.ShowUsage();
}
