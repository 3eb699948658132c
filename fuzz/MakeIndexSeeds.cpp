// Writes the seed corpus of the index-part fuzzer into a folder: parts the index's own
// writer makes from the generated catalogs of IndexSeedCatalogs.h (lists of gaps and
// bitmaps, one block and several, Japanese names and plain ones), and an empty one. Made at
// build time, so no binary files live in the repository.
//
// Usage: make_index_fuzz_seeds DIR

#include "CatalogNames.h"
#include "CatalogRecords.h"
#include "IndexPart.h"
#include "IndexSeedCatalogs.h"
#include "PartRepair.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

unsigned char* At(std::string& bytes, size_t at) { return reinterpret_cast<unsigned char*>(bytes.data()) + at; }

// A new, empty file at path, for a part to be written into; ends the program when it cannot.
int CreatePartFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return fd;
}

// The fuzzer's repair must leave a part the writer made as it is (see PartRepair.h).
void CheckRepairKeeps(const std::string& path)
{
    std::string bytes = ReadFileBytes(path);
    const std::string before = bytes;
    RepairPartHeader(At(bytes, 0), bytes.size());
    if (bytes.size() < PART_HEADER_BYTES || bytes != before) {
        std::fprintf(stderr, "%s: the fuzzer's header repair changes a valid part; update fuzz/PartRepair.h\n",
                     path.c_str());
        std::exit(1);
    }
}

// The part of seed catalog i, as dir/NAME. Its blocks must read back from the catalog as the
// catalog's names in the search's order, else the fuzzer would start from a wrong part.
void SavePart(const std::string& dir, size_t i)
{
    const CIndexSeedCatalog& seed = INDEX_SEED_CATALOGS[i];
    const int64_t id = IndexSeedCatalogId(i);
    const std::string catalog = dir + "/" + seed.name + ".qdx";
    WriteSyntheticCatalog(catalog, IndexSeedShape(seed));
    CCatalogNames names;
    const std::atomic<bool> never{false};
    const CStreamOutcome read = names.Read(catalog, never, nullptr);
    if (read.m_status != LoadStatus::loaded) {
        std::fprintf(stderr, "%s: the generated catalog did not read back\n", catalog.c_str());
        std::exit(1);
    }
    const std::string path = dir + "/" + seed.name;
    const int fd = CreatePartFile(path);
    CPartWriter writer;
    writer.Write(fd, path, id, names);
    ::close(fd);
    CheckRepairKeeps(path);

    // The catalog's names in the search's order: each folder, then its files.
    std::vector<std::u16string_view> expected;
    for (const CIndexFolder& folder : names.Folders()) {
        expected.push_back(names.NameAt(folder.m_name, folder.m_length));
        for (uint32_t k = folder.m_fileBegin; k < folder.m_fileEnd; ++k)
            expected.push_back(names.NameAt(names.Files()[k].m_name, names.Files()[k].m_length));
    }
    CIndexPart part;
    CCatalogRecords records;
    CPartBlock block;
    bool same = part.Open(path, id) && records.Open(catalog) && part.EntryCount() == expected.size();
    for (uint32_t b = 0; same && b < part.BlockCount(); ++b) {
        same = part.ReadBlock(b, records, block);
        for (size_t k = 0; same && k < block.m_entries.size(); ++k)
            same = block.Name(k) == expected[size_t(b) * BLOCK_ENTRIES + k];
    }
    ::unlink(catalog.c_str());
    if (!same) {
        std::fprintf(stderr, "%s: its blocks do not read back as the catalog's names\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0755);
    for (size_t i = 0; i < std::size(INDEX_SEED_CATALOGS); ++i)
        SavePart(dir, i);
    // A part of no entries.
    {
        const std::string path = dir + "/empty";
        const int fd = CreatePartFile(path);
        CCatalogNames none;
        CPartWriter().Write(fd, path, IndexSeedCatalogId(0), none);
        ::close(fd);
        CheckRepairKeeps(path);
    }
    return 0;
}
