#include "QdxCommand.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // An export that reaches the file size limit gets EFBIG and reports it like any other
    // write error, removing its temporary, instead of being killed half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // The process ends right after the output: the tree is left to the system instead of
    // being taken apart record by record.
    return RunQdx(argc, argv, stdout, stderr, true);
}
