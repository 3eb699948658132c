// library_make_catalogs DIR COUNT ENTRIES [FIRST_SEED] [NAMES]: writes COUNT generated
// catalogs of about ENTRIES entries each (names as people give them: a quarter Japanese,
// median 23 characters) as DIR/disk000.qdx, disk001.qdx, ...; catalog i has seed
// FIRST_SEED + i. With NAMES, every entry's path ("/disk000/folder/name") is appended to
// that file, one a line, for building other tools' indexes over the same names.
#include "Archive.h"
#include "AtomicFile.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "CatalogStore.h"
#include "SyntheticTree.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void AppendPaths(const CFolderInfo& root, const std::string& top, FILE* out)
{
    std::vector<std::pair<const CFolderInfo*, std::string>> stack{{&root, top}};
    std::string line;
    while (!stack.empty()) {
        auto [folder, path] = stack.back();
        stack.pop_back();
        for (const CFileInfo& file : folder->m_files) {
            line = path + "/" + EncodeNativeName(file.m_findData.cFileName()) + "\n";
            std::fwrite(line.data(), 1, line.size(), out);
        }
        for (const auto& sub : folder->m_subFolders) {
            std::string below = path + "/" + EncodeNativeName(sub->m_findData.cFileName());
            line = below + "\n";
            std::fwrite(line.data(), 1, line.size(), out);
            stack.push_back({sub.get(), std::move(below)});
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: library_make_catalogs DIR COUNT ENTRIES [FIRST_SEED] [NAMES]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    const long long entries = std::atoll(argv[3]);
    const unsigned firstSeed = argc > 4 ? unsigned(std::atoll(argv[4])) : 1;
    FILE* names = argc > 5 ? std::fopen(argv[5], "ab") : nullptr;
    if (argc > 5 && !names) {
        std::perror(argv[5]);
        return 2;
    }
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        CTreeShape shape;
        shape.m_entries = entries;
        shape.m_seed = firstSeed + unsigned(i);
        shape.m_names = NameStyle::varied;
        char name[32];
        std::snprintf(name, sizeof name, "disk%03d", i);
        const std::string path = dir + "/" + name + ".qdx";
        auto root = MakeSyntheticTree(shape);
        const CCatalogHeader header = HeaderFor(*root);
        CAtomicFile file(path);
        CArchive ar(file.Descriptor(), CArchive::store, path);
        StoreCatalog(ar, header, *root);
        ar.Flush();
        file.Commit();
        total += header.m_folderTotal + header.m_fileTotal;
        if (names)
            AppendPaths(*root, std::string("/") + name, names);
    }
    if (names && std::fclose(names) != 0) {
        std::perror(argv[5]);
        return 2;
    }
    std::printf("%lld entries in %d catalogs\n", total, count);
    return 0;
}
