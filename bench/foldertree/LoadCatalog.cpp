// Reads a structure file into a tree the way the viewer does (header, then the root's
// Serialize) and prints the totals; the tree is held until the end, as a viewer holds it.
// scripts/bench-load.sh times this command and takes its peak memory.
//   load_catalog FILE    load and print "folders F files N bytes B"
//   load_catalog --none  load nothing: the process baseline for the memory figure

#include "ArchiveException.h"
#include "FolderInfo.h"
#include "StructureFile.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE | --none\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--none") == 0)
        return 0;
    auto root = std::make_unique<CFolderInfo>();
    try {
        LoadStructureFile(argv[1], *root);
    } catch (const CArchiveException& e) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], e.what());
        return 1;
    } catch (const CFileException& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: %s: out of memory\n", argv[0], argv[1]);
        return 1;
    }
    std::printf("folders %lld files %lld bytes %lld\n", (long long)root->m_folderCount, (long long)root->m_fileCount,
                (long long)root->m_totalSize);
    // The process ends here; tearing the tree down is not part of a load.
    std::fflush(stdout);
    std::quick_exit(0);
}
