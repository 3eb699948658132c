// Makes a generated tree (tests/support/SyntheticTree.h) for the benchmark scripts:
//   gen_tree folder DIR N    real folders and sized (sparse) files below DIR, which must
//                            not exist yet
//   gen_tree catalog FILE N  the same shape as a catalog
// N is the number of entries, folders and files together (about: the last folder may be
// cut short). Prints the number of entries made. The environment variable TREE_SHAPE=F:S
// gives F files and S subfolders to each folder (default 20:6, a folder-heavy tree; disks
// measured here run nearer 18:2).

#include "SyntheticTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "folder") != 0 && std::strcmp(argv[1], "catalog") != 0)) {
        std::fprintf(stderr, "usage: %s folder DIR N | catalog FILE N\n", argv[0]);
        return 2;
    }
    CTreeShape shape;
    shape.m_entries = std::strtoll(argv[3], nullptr, 10);
    if (const char* spec = std::getenv("TREE_SHAPE")) {
        int files = 0, folders = 0;
        if (std::sscanf(spec, "%d:%d", &files, &folders) != 2 || files < 0 || folders < 1) {
            std::fprintf(stderr, "%s: TREE_SHAPE must be FILES:SUBFOLDERS with SUBFOLDERS >= 1\n", argv[0]);
            return 2;
        }
        shape.m_filesPerFolder = files;
        shape.m_subFoldersPerFolder = folders;
    }
    if (shape.m_entries <= 0) {
        std::fprintf(stderr, "%s: N must be a positive number\n", argv[0]);
        return 2;
    }
    try {
        const int64_t made = std::strcmp(argv[1], "folder") == 0 ? MakeSyntheticFolder(argv[2], shape)
                                                                 : WriteSyntheticCatalog(argv[2], shape);
        std::printf("%lld\n", (long long)made);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
