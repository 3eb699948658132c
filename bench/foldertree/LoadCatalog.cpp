// Reads a catalog into a tree through the viewer's own loader (LoadCatalog) and
// prints the totals; the tree is held until the end, as a viewer holds it.
// scripts/bench-load.sh times this command and takes its peak memory.
//   load_catalog FILE    load and print "folders F files N bytes B"
//   load_catalog --none  load nothing: the process baseline for the memory figure

#include "CatalogReader.h"
#include "FolderInfo.h"
#include "NameCodec.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE | --none\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--none") == 0)
        return 0;
    const CCatalogLoad load = LoadCatalog(argv[1]);
    if (load.m_status != LoadStatus::loaded || !load.m_pRoot) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], EncodeNativeName(load.m_strMessage).c_str());
        return 1;
    }
    const CFolderInfo* root = load.m_pRoot.get();
    std::printf("folders %lld files %lld bytes %lld\n", (long long)root->m_folderCount, (long long)root->m_fileCount,
                (long long)root->m_totalSize);
    // The process ends here; tearing the tree down is not part of a load.
    std::fflush(stdout);
    std::quick_exit(0);
}
