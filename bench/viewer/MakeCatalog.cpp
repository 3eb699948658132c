// viewer_make_catalog FILE [ENTRIES] [EDIT_PERCENT]: the generated catalog the viewer
// benchmarks use. With EDIT_PERCENT, that share of the files is edited after generation
// (in turn: a new size, a new write time, a new name), giving a later catalog of the same
// tree for the comparison benchmarks.
#include "FolderInfo.h"
#include "NameCodec.h"
#include "SyntheticTree.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Edits every (100 / percent)-th file of root's tree; returns the files edited.
int64_t EditFiles(CFolderInfo& root, double percent)
{
    const auto every = int64_t(100.0 / percent);
    int64_t seen = 0, edited = 0;
    std::vector<CFolderInfo*> stack{&root};
    while (!stack.empty()) {
        CFolderInfo* folder = stack.back();
        stack.pop_back();
        for (CFileInfo& file : folder->m_files) {
            if (++seen % every != 0)
                continue;
            WIN32_FIND_DATAW& fd = file.m_findData;
            switch (edited++ % 3) {
            case 0:
                fd.nFileSizeLow += 1;
                break;
            case 1:
                fd.ftLastWriteTime = FILETIME::FromValue(fd.ftLastWriteTime.Value() + 600'000'000ull);
                break;
            default:
                fd.names = root.Arena().Add(u"renamed_" + std::u16string(fd.cFileName()), {});
                break;
            }
        }
        for (CFolderLink& child : folder->m_subFolders)
            stack.push_back(child.get());
    }
    return edited;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_make_catalog FILE [ENTRIES] [EDIT_PERCENT]\n");
        return 2;
    }
    CTreeShape shape;
    shape.m_entries = argc > 2 ? std::atoll(argv[2]) : 1000000;
    if (argc <= 3) {
        const long long made = (long long)WriteSyntheticCatalog(argv[1], shape);
        std::printf("%lld entries in %s\n", made, argv[1]);
        return 0;
    }
    const double percent = std::atof(argv[3]);
    if (!(percent > 0 && percent <= 100)) {
        std::fprintf(stderr, "EDIT_PERCENT must be above 0 and at most 100\n");
        return 2;
    }
    auto root = MakeSyntheticTree(shape);
    const long long edited = (long long)EditFiles(*root, percent);
    WriteSyntheticTree(argv[1], *root);
    std::printf("%lld entries in %s, %lld files edited\n", (long long)shape.m_entries, argv[1], edited);
    return 0;
}
