#include "QdxCommand.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // The process ends right after the output: the tree is left to the system instead of
    // being taken apart record by record.
    return RunQdx(argc, argv, stdout, stderr, true);
}
