// Makes a generated tree (tests/support/SyntheticTree.h) for the benchmark scripts:
//   gen_tree folder DIR N    real folders and sized (sparse) files below DIR, which must
//                            not exist yet
//   gen_tree catalog FILE N  the same shape as a catalog
//   gen_tree hashed FILE N   the same catalog with an extension block that holds volume
//                            facts and a hash of every file (the largest block a save writes)
// N is the number of entries, folders and files together (about: the last folder may be
// cut short). Prints the number of entries made. The environment variable TREE_SHAPE=F:S
// gives F files and S subfolders to each folder (default 20:6, a folder-heavy tree; disks
// measured here run nearer 18:2).

#include "Archive.h"
#include "CatalogStream.h"
#include "ExtensionBlock.h"
#include "SyntheticTree.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {
// Appends a block with facts and a hash for each of the catalog's files.
void AddHashes(const std::string& path)
{
    const CStreamOutcome read = CheckCatalog(path);
    if (read.m_status != LoadStatus::loaded)
        throw std::runtime_error("the generated catalog does not read");
    CCatalogExtras extras;
    extras.m_facts.emplace().Set(std::string(VOLUME_TYPE), "ext4");
    CContentHashes& hashes = extras.m_hashes.emplace();
    hashes.m_states.assign(size_t(read.m_loadedFiles), HashState::hashed);
    hashes.m_hashes.resize(size_t(read.m_loadedFiles));
    for (size_t i = 0; i < hashes.m_hashes.size(); ++i)
        for (size_t j = 0; j < 8; ++j)
            hashes.m_hashes[i][j] = uint8_t(i >> (8 * j));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> tree{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes, size_t(1) << 20);
        ar.WriteBytes(tree);
        WriteExtensionBlock(ar, extras);
        ar.Flush();
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}
}  // namespace

int main(int argc, char** argv)
{
    const bool hashed = argc == 4 && std::strcmp(argv[1], "hashed") == 0;
    if (argc != 4 || (std::strcmp(argv[1], "folder") != 0 && std::strcmp(argv[1], "catalog") != 0 && !hashed)) {
        std::fprintf(stderr, "usage: %s folder DIR N | catalog FILE N | hashed FILE N\n", argv[0]);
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
        if (hashed)
            AddHashes(argv[2]);
        std::printf("%lld\n", (long long)made);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
