#include "QdxCommand.h"
#include "SystemErrorText.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>

namespace {
// A catalog read in list order is mapped into memory: when another program cuts the file
// short meanwhile (or the disk fails to give a page), the read gets SIGBUS. The command
// then ends with a message and the error status instead of a crash report.
extern "C" void CatalogVanished(int)
{
    static const char text[] = "qdx: カタログを読めません: 読んでいる間にファイルが変わりました\n";
    (void)!::write(STDERR_FILENO, text, sizeof text - 1);
    ::_exit(2);
}
}  // namespace

int main(int argc, char** argv)
{
    // An export that reaches the file size limit gets EFBIG and reports it like any other
    // write error, removing its temporary, instead of being killed half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGBUS, CatalogVanished);
    // The process ends right after the output: the tree is left to the system instead of
    // being taken apart record by record.
    // The last resort for what no command caught: a message and the error status, not an
    // abort with a core dump (little memory, a limit on processes).
    try {
        return RunQdx(argc, argv, stdout, stderr, true);
    } catch (const std::bad_alloc&) {
        std::fputs("qdx: メモリが足りません\n", stderr);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "qdx: スレッドを開始できないか、システムの資源が足りません (%s)\n",
                     SystemErrorText(e.code().value()).c_str());
    }
    return 2;
}
