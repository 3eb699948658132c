// Generated data with planted duplicates, for scripts/bench-dupes.sh:
//
//   library_make_copies library DIR COUNT ENTRIES SUBJECT SUBJECT_ENTRIES [FIRST_SEED]
//     COUNT catalogs of about ENTRIES entries each as DIR/disk000.qdx, disk001.qdx, ...
//     (catalog i has the tree of seed FIRST_SEED + i, as library_make_catalogs makes it),
//     about a third of their files present on two to four catalogs: same size and time,
//     one copy in eight renamed, one in eight with another write time. A quarter of the
//     catalogs carry content hashes (XXH3-128 of a content id: copies agree, other files
//     differ). Then SUBJECT, a catalog of about SUBJECT_ENTRIES entries, hashed, half of
//     whose files are copies of the library's (renamed and retimed as above).
//     Prints the entries, and the groups the duplicates' usual rules should find.
//   library_make_copies tree DIR FILES [SEED]
//     A real folder tree of about FILES files with real bytes (no sparse file; a few GB in
//     all) below DIR, which must not exist yet; one file in ten a copy of another file in
//     another folder, a third of those under their own name (renamed), the rest under the
//     name of the file they copy. Prints the files, bytes and planted groups.
//
// Everything follows from the seed. The catalogs are made one at a time; a copy takes its
// original from the three catalogs before it, so at most four trees are held at once.
#include "Archive.h"
#include "AtomicFile.h"
#include "CatalogExtras.h"
#include "CatalogStore.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "SyntheticTree.h"

#include <xxhash.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// splitmix64's finaliser over the seed and a few numbers: the one source of every choice.
uint64_t Mix(uint64_t a, uint64_t b = 0, uint64_t c = 0, uint64_t d = 0)
{
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (const uint64_t v : {a, b, c, d}) {
        x ^= v + 0x9e3779b97f4a7c15ull + (x << 6) + (x >> 2);
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        x ^= x >> 31;
    }
    return x;
}

constexpr uint64_t SECOND = 10000000;  // in FILETIME's units

struct CFileAttrs {
    std::u16string m_name;
    uint64_t m_size = 0;
    uint64_t m_time = 0;  // FILETIME's value
    uint64_t m_content = 0;
};

// The files of a tree in the catalog's order of file records: a folder's files after
// everything below its subfolders.
template <typename Folder, typename Visit> void InRecordOrder(Folder& root, Visit visit)
{
    struct CFrame {
        Folder* folder;
        size_t next;
    };
    std::vector<CFrame> stack{{&root, 0}};
    while (!stack.empty()) {
        CFrame& top = stack.back();
        if (top.next < top.folder->m_subFolders.size()) {
            Folder* child = top.folder->m_subFolders[top.next++].get();
            stack.push_back({child, 0});
            continue;
        }
        Folder* done = top.folder;
        stack.pop_back();
        visit(*done);
    }
}

std::vector<const CFileInfo*> RecordOrder(const CFolderInfo& root)
{
    std::vector<const CFileInfo*> files;
    InRecordOrder(root, [&](const CFolderInfo& folder) {
        for (const CFileInfo& file : folder.m_files)
            files.push_back(&file);
    });
    return files;
}

CFileAttrs AttrsOf(const CFileInfo& file)
{
    const WIN32_FIND_DATAW& fd = file.m_findData;
    return {std::u16string(fd.cFileName()), fd.FileSize(), fd.ftLastWriteTime.Value(), 0};
}

// A tree of source's shape, names and folders whose file number k (in record order) gets
// the attributes attrs(k, its own); totals as a scan leaves them.
std::unique_ptr<CFolderInfo> CopyTree(const CFolderInfo& source,
                                      const std::function<CFileAttrs(size_t, const CFileInfo&)>& attrs)
{
    auto root = std::make_unique<CFolderInfo>();
    CTreeArena& pool = root->Arena();
    std::vector<std::pair<const CFolderInfo*, CFolderInfo*>> stack{{&source, root.get()}};
    std::unordered_map<const CFolderInfo*, CFolderInfo*> copyOf;
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        copyOf.emplace(from, to);
        for (const auto& sub : from->m_subFolders) {
            CFolderInfo& child = to->AddSubFolder();
            child.m_findData = sub->m_findData;
            child.m_findData.names = pool.Add(sub->m_findData.cFileName(), sub->m_findData.cAlternateFileName());
            stack.emplace_back(sub.get(), &child);
        }
    }
    size_t record = 0;
    InRecordOrder(source, [&](const CFolderInfo& from) {
        CFolderInfo& to = *copyOf.at(&from);
        for (const CFileInfo& own : from.m_files) {
            const CFileAttrs a = attrs(record++, own);
            CFileInfo file;
            file.m_findData = own.m_findData;
            file.m_findData.names = pool.Add(a.m_name, {});
            file.m_findData.nFileSizeLow = uint32_t(a.m_size);
            file.m_findData.nFileSizeHigh = uint32_t(a.m_size >> 32);
            file.m_findData.ftLastWriteTime = FILETIME::FromValue(a.m_time);
            to.AddFile(file);
            to.m_fileCount += 1;
            to.m_totalSize += int64_t(a.m_size);
        }
        // Its subfolders are done: their totals are complete.
        for (const auto& sub : to.m_subFolders) {
            to.m_folderCount += sub->m_folderCount + 1;
            to.m_totalSize += sub->m_totalSize;
        }
        to.m_findData.nFileSizeLow = uint32_t(uint64_t(to.m_totalSize));
        to.m_findData.nFileSizeHigh = uint32_t(uint64_t(to.m_totalSize) >> 32);
    });
    return root;
}

CContentHashes::Hash HashOf(uint64_t content, uint64_t seed)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_withSeed(&content, sizeof content, seed));
    CContentHashes::Hash hash;
    std::memcpy(hash.data(), canonical.digest, hash.size());
    return hash;
}

void Store(const std::string& path, CFolderInfo& root, const std::vector<uint64_t>* contents, uint64_t seed)
{
    CCatalogExtras extras;
    if (contents) {
        CContentHashes& hashes = extras.m_hashes.emplace();
        hashes.m_states.assign(contents->size(), HashState::hashed);
        hashes.m_hashes.reserve(contents->size());
        for (const uint64_t content : *contents)
            hashes.m_hashes.push_back(HashOf(content, seed));
    }
    CAtomicFile file(path);
    CArchive ar(file.Descriptor(), CArchive::store, path);
    StoreCatalog(ar, HeaderFor(root), root, contents ? &extras : nullptr);
    ar.Flush();
    file.Commit();
}

// What the duplicates' usual rules should find among the planted groups.
struct CExpected {
    uint64_t m_certain = 0, m_probable = 0, m_members = 0, m_bytesToFree = 0;
    uint64_t m_plantedGroups = 0, m_plantedFiles = 0;
};

// The library: catalog j's file number k (in record order) belongs, for each k, to a block
// of four neighbouring catalogs (where the blocks start depends on k); four blocks in nine
// hold a group on their first two to four catalogs, the first of them the original.
class CLibraryPlan {
public:
    CLibraryPlan(int count, uint64_t seed) : m_nCount(count), m_nSeed(seed)
    {
        std::vector<int> order(size_t(count), 0);
        for (int i = 0; i < count; ++i)
            order[size_t(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937_64(seed));
        m_hashed.assign(size_t(count), false);
        for (int i = 0; i < count / 4; ++i)
            m_hashed[size_t(order[size_t(i)])] = true;
    }

    struct CPlace {
        bool m_bGrouped = false;
        int m_origin = -1;  // the group's first catalog
        int m_last = -1;    // its last
        uint64_t m_content = 0;
    };

    CPlace Place(int catalog, size_t k) const
    {
        const int shift = int(Mix(m_nSeed, k) % 4);
        const int block = (catalog + shift) / 4;
        const int first = block * 4 - shift;
        const uint64_t h = Mix(m_nSeed, k, uint64_t(block), 1);
        const int members = 2 + int((h >> 8) % 3);
        CPlace place;
        place.m_origin = std::max(first, 0);
        place.m_last = std::min(first + members - 1, m_nCount - 1);
        place.m_bGrouped = h % 9 < 4 && catalog <= place.m_last && place.m_last > place.m_origin;
        place.m_content =
            place.m_bGrouped ? Mix(m_nSeed, k, uint64_t(block), 2) : Mix(m_nSeed, k, uint64_t(catalog), 3);
        return place;
    }
    // A copy keeps its own name, or gets another write time: one in eight each.
    bool Renamed(int catalog, size_t k) const { return Mix(m_nSeed, k, uint64_t(catalog), 4) % 8 == 0; }
    bool Retimed(int catalog, size_t k) const { return Mix(m_nSeed, k, uint64_t(catalog), 5) % 8 == 0; }
    bool Hashed(int catalog) const { return m_hashed[size_t(catalog)]; }
    int Count() const { return m_nCount; }

    // Counts the group whose original is catalog's file k, of that size.
    void Count(const CPlace& place, size_t k, uint64_t size, CExpected& expected) const
    {
        expected.m_plantedGroups += 1;
        expected.m_plantedFiles += uint64_t(place.m_last - place.m_origin + 1);
        if (size < 1)
            return;
        uint64_t hashed = 0, intact = 0, intactHashed = 0;
        for (int c = place.m_origin; c <= place.m_last; ++c) {
            hashed += Hashed(c);
            if (c == place.m_origin || (!Renamed(c, k) && !Retimed(c, k))) {
                intact += 1;
                intactHashed += Hashed(c);
            }
        }
        if (hashed >= 2) {
            expected.m_certain += 1;
            expected.m_members += hashed;
            expected.m_bytesToFree += size * (hashed - 1);
        }
        if (intact >= 2 && intactHashed < intact) {
            expected.m_probable += 1;
            expected.m_members += intact;
            expected.m_bytesToFree += size * (intactHashed > 0 ? intact - intactHashed : intact - 1);
        }
    }

private:
    int m_nCount;
    uint64_t m_nSeed;
    std::vector<bool> m_hashed;
};

struct CSourceTree {
    std::unique_ptr<CFolderInfo> m_root;
    std::vector<const CFileInfo*> m_files;
};

// A copy of a: under its own name when renamed, later by seconds when retimed.
CFileAttrs Varied(CFileAttrs a, const CFileInfo& own, bool renamed, bool retimed, uint64_t seconds)
{
    if (renamed)
        a.m_name = std::u16string(own.m_findData.cFileName());
    if (retimed)
        a.m_time += seconds * SECOND;
    return a;
}

// The subject's file b copies the library's file Copied(b) when it is a copy at all.
struct CSubjectCopy {
    uint32_t m_file = 0;  // in the subject's record order
    uint32_t m_from = 0;  // in the library catalog's
};

struct CLibraryRun {
    std::string m_dir;
    int64_t m_entries = 0;
    uint64_t m_seed = 1;
    const CLibraryPlan* m_plan = nullptr;
    std::vector<std::vector<CSubjectCopy>> m_subjectCopies;  // by library catalog
    std::vector<CFileAttrs> m_subject;                       // what each copy takes, by subject file
    std::vector<bool> m_subjectHashedThere;                  // a hashed file of the library holds that content
    CExpected m_expected;
    int64_t m_total = 0;
};

void MakeLibraryCatalog(CLibraryRun& run, int j, std::deque<CSourceTree>& window)
{
    CTreeShape shape;
    shape.m_entries = run.m_entries;
    shape.m_seed = unsigned(run.m_seed) + unsigned(j);
    shape.m_names = NameStyle::varied;
    CSourceTree source;
    source.m_root = MakeSyntheticTree(shape);
    source.m_files = RecordOrder(*source.m_root);
    window.push_back(std::move(source));
    const CLibraryPlan& plan = *run.m_plan;
    const int firstHeld = j + 1 - int(window.size());
    std::vector<uint64_t> contents(window.back().m_files.size());
    auto attrs = [&](size_t k, const CFileInfo& own) {
        const CLibraryPlan::CPlace place = plan.Place(j, k);
        contents[k] = place.m_content;
        if (!place.m_bGrouped || place.m_origin == j) {
            if (place.m_bGrouped)
                plan.Count(place, k, own.m_findData.FileSize(), run.m_expected);
            return AttrsOf(own);
        }
        const CFileInfo& original = *window[size_t(place.m_origin - firstHeld)].m_files[k];
        // Hours after the original, by the copy's place: no two copies of one group agree.
        return Varied(AttrsOf(original), own, plan.Renamed(j, k), plan.Retimed(j, k),
                      uint64_t(1 + j - place.m_origin) * 3600);
    };
    auto root = CopyTree(*window.back().m_root, attrs);
    char name[32];
    std::snprintf(name, sizeof name, "/disk%03d.qdx", j);
    Store(run.m_dir + name, *root, plan.Hashed(j) ? &contents : nullptr, run.m_seed);
    const auto files = RecordOrder(*root);
    for (const CSubjectCopy& copy : run.m_subjectCopies[size_t(j)]) {
        CFileAttrs& to = run.m_subject[copy.m_file];
        to = AttrsOf(*files[copy.m_from]);
        to.m_content = contents[copy.m_from];
        bool hashed = plan.Hashed(j);
        const CLibraryPlan::CPlace place = plan.Place(j, copy.m_from);
        for (int c = place.m_origin; place.m_bGrouped && c <= place.m_last; ++c)
            hashed = hashed || plan.Hashed(c);
        run.m_subjectHashedThere[copy.m_file] = hashed;
    }
    const CCatalogHeader header = HeaderFor(*root);
    run.m_total += header.m_folderTotal + header.m_fileTotal;
    if (window.size() > 3)
        window.pop_front();
}

std::unique_ptr<CFolderInfo> SubjectSource(int64_t entries, uint64_t seed)
{
    CTreeShape shape;
    shape.m_entries = entries;
    shape.m_seed = unsigned(seed) + 1000000u;
    shape.m_names = NameStyle::varied;
    return MakeSyntheticTree(shape);
}

int MakeLibrary(const std::string& dir, int count, int64_t entries, const std::string& subjectPath,
                int64_t subjectEntries, uint64_t seed)
{
    const CLibraryPlan plan(count, seed);
    CLibraryRun run;
    run.m_dir = dir;
    run.m_entries = entries;
    run.m_seed = seed;
    run.m_plan = &plan;
    run.m_subjectCopies.resize(size_t(count));
    // The subject's files that are copies, and of what: known before the library is made,
    // so each library catalog hands over its part while it is held.
    const size_t libraryFiles = [&] {
        CTreeShape shape;
        shape.m_entries = entries;
        shape.m_names = NameStyle::varied;
        return RecordOrder(*MakeSyntheticTree(shape)).size();
    }();
    const size_t subjectFiles = RecordOrder(*SubjectSource(subjectEntries, seed)).size();
    run.m_subject.resize(subjectFiles);
    run.m_subjectHashedThere.assign(subjectFiles, false);
    std::vector<bool> isCopy(subjectFiles, false);
    uint64_t subjectCopies = 0;
    for (size_t b = 0; b < subjectFiles && libraryFiles > 0; ++b) {
        const uint64_t h = Mix(seed, b, 6);
        if (h % 2 != 0)
            continue;
        isCopy[b] = true;
        subjectCopies += 1;
        run.m_subjectCopies[size_t((h >> 8) % uint64_t(count))].push_back(
            {uint32_t(b), uint32_t((h >> 24) % libraryFiles)});
    }
    std::deque<CSourceTree> window;
    for (int j = 0; j < count; ++j)
        MakeLibraryCatalog(run, j, window);
    window.clear();

    const auto source = SubjectSource(subjectEntries, seed);
    std::vector<uint64_t> contents(subjectFiles);
    // Found elsewhere by the usual rules: by name, size and time on the catalog it copies,
    // else by its hash where a hashed file holds the content.
    uint64_t expectedCopies = 0;
    auto attrs = [&](size_t b, const CFileInfo& own) {
        if (!isCopy[b]) {
            contents[b] = Mix(seed, b, 7);
            return AttrsOf(own);
        }
        contents[b] = run.m_subject[b].m_content;
        const uint64_t h = Mix(seed, b, 8);
        const bool renamed = h % 8 == 0, retimed = (h >> 3) % 8 == 0;
        expectedCopies += run.m_subject[b].m_size > 0 && ((!renamed && !retimed) || run.m_subjectHashedThere[b]);
        // A minute later: never the time of another copy of the library's, which are hours apart.
        return Varied(run.m_subject[b], own, renamed, retimed, 60);
    };
    auto subject = CopyTree(*source, attrs);
    Store(subjectPath, *subject, &contents, seed);
    const CCatalogHeader header = HeaderFor(*subject);
    const long long subjectTotal = header.m_folderTotal + header.m_fileTotal;
    const CExpected& e = run.m_expected;
    const unsigned long long groups = e.m_certain + e.m_probable;
    std::printf(
        "%lld entries in %d catalogs (%d hashed); subject %lld entries, %llu of %zu files copies, "
        "%llu expected found elsewhere\n",
        (long long)run.m_total, count, count / 4, subjectTotal, (unsigned long long)subjectCopies, subjectFiles,
        (unsigned long long)expectedCopies);
    std::printf(
        "planted %llu groups of %llu files; expected %llu groups (%llu certain, %llu probable), "
        "%llu members, %llu bytes to free\n",
        (unsigned long long)e.m_plantedGroups, (unsigned long long)e.m_plantedFiles, groups,
        (unsigned long long)e.m_certain, (unsigned long long)e.m_probable, (unsigned long long)e.m_members,
        (unsigned long long)e.m_bytesToFree);
    return 0;
}

// ---- the real tree

void Fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Writes size bytes that follow from content alone: the same content, the same bytes.
void WriteContent(const std::string& path, uint64_t content, uint64_t size, std::vector<uint64_t>& buffer)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create", path);
    uint64_t state = content;
    uint64_t left = size;
    while (left > 0) {
        for (uint64_t& word : buffer) {
            state += 0x9e3779b97f4a7c15ull;
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            word = z ^ (z >> 31);
        }
        const size_t part = size_t(std::min<uint64_t>(left, buffer.size() * sizeof(uint64_t)));
        const char* at = reinterpret_cast<const char*>(buffer.data());
        for (size_t done = 0; done < part;) {
            const ssize_t n = ::write(fd, at + done, part - done);
            if (n < 0)
                Fail("cannot write", path);
            done += size_t(n);
        }
        left -= part;
    }
    if (::close(fd) != 0)
        Fail("cannot write", path);
}

struct CTreeFile {
    size_t m_folder = 0;  // into the folders' paths
    std::string m_name;
    uint64_t m_content = 0;
    uint64_t m_size = 0;
};

// The generated tree's folders as paths below dir, and its files, each with its own content.
void PlanTree(const CFolderInfo& root, const std::string& dir, uint64_t seed, std::vector<std::string>& folders,
              std::vector<CTreeFile>& files)
{
    std::vector<std::pair<const CFolderInfo*, size_t>> stack{{&root, 0}};
    folders.push_back(dir);
    while (!stack.empty()) {
        auto [folder, at] = stack.back();
        stack.pop_back();
        for (const CFileInfo& file : folder->m_files) {
            const uint64_t n = files.size();
            const uint64_t h = Mix(seed, n, 10);
            // Small files mostly, one in a hundred up to a mebibyte: about 11 KB on average.
            const uint64_t size = 64 + (h % 100 == 0 ? (h >> 8) % (1u << 20) : (h >> 8) % 12288);
            files.push_back({at, EncodeNativeName(file.m_findData.cFileName()), Mix(seed, n, 11), size});
        }
        for (const auto& sub : folder->m_subFolders) {
            folders.push_back(folders[at] + "/" + EncodeNativeName(sub->m_findData.cFileName()));
            stack.emplace_back(sub.get(), folders.size() - 1);
        }
    }
}

// One file in ten becomes a copy of an earlier file in another folder (of that file's own
// content when it is a copy itself); two in three of the copies take the original's name
// where their folder has no entry of that name.
void PlantCopies(std::vector<CTreeFile>& files, const std::vector<bool>& kept, uint64_t seed,
                 std::vector<std::unordered_set<std::string>>& names)
{
    for (size_t n = 1; n < files.size(); ++n) {
        const uint64_t h = Mix(seed, n, 12);
        const size_t from = size_t((h >> 8) % n);
        if (h % 10 != 0 || !kept[n] || !kept[from])
            continue;
        const CTreeFile& original = files[from];
        CTreeFile& copy = files[n];
        if (original.m_folder == copy.m_folder)
            continue;
        copy.m_content = original.m_content;
        copy.m_size = original.m_size;
        if ((h >> 4) % 3 != 0 && names[copy.m_folder].insert(original.m_name).second) {
            names[copy.m_folder].erase(copy.m_name);
            copy.m_name = original.m_name;
        }
    }
}

int MakeTree(const std::string& dir, int64_t fileCount, uint64_t seed)
{
    CTreeShape shape;
    shape.m_filesPerFolder = 18;
    shape.m_subFoldersPerFolder = 2;
    shape.m_entries = fileCount * 20 / 18;
    shape.m_seed = unsigned(seed);
    shape.m_names = NameStyle::varied;
    std::vector<std::string> folders;
    std::vector<CTreeFile> files;
    PlanTree(*MakeSyntheticTree(shape), dir, seed, folders, files);
    // A name given twice in one folder keeps its first file only.
    std::vector<std::unordered_set<std::string>> names(folders.size());
    std::vector<bool> kept(files.size(), false);
    for (size_t n = 0; n < files.size(); ++n)
        kept[n] = names[files[n].m_folder].insert(files[n].m_name).second;
    PlantCopies(files, kept, seed, names);

    for (const std::string& folder : folders)
        if (::mkdir(folder.c_str(), 0755) != 0)
            Fail("cannot create", folder);
    std::vector<uint64_t> buffer(1 << 17);
    std::unordered_map<uint64_t, uint64_t> copies;  // files of each content, for the groups
    uint64_t written = 0, bytes = 0;
    for (size_t n = 0; n < files.size(); ++n) {
        if (!kept[n])
            continue;
        const CTreeFile& f = files[n];
        WriteContent(folders[f.m_folder] + "/" + f.m_name, f.m_content, f.m_size, buffer);
        written += 1;
        bytes += f.m_size;
        copies[f.m_content] += 1;
    }
    uint64_t groups = 0, members = 0;
    for (const auto& [content, n] : copies)
        if (n >= 2) {
            groups += 1;
            members += n;
        }
    std::printf("%llu files, %llu bytes, %zu folders; planted %llu groups of %llu files\n", (unsigned long long)written,
                (unsigned long long)bytes, folders.size(), (unsigned long long)groups, (unsigned long long)members);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: library_make_copies library DIR COUNT ENTRIES SUBJECT SUBJECT_ENTRIES [FIRST_SEED]\n"
                 "       library_make_copies tree DIR FILES [SEED]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 7 && argc <= 8 && std::strcmp(argv[1], "library") == 0) {
            const int count = std::atoi(argv[3]);
            const long long entries = std::atoll(argv[4]);
            const long long subject = std::atoll(argv[6]);
            if (count < 1 || entries < 1 || subject < 1)
                return Usage();
            return MakeLibrary(argv[2], count, entries, argv[5], subject,
                               argc > 7 ? std::strtoull(argv[7], nullptr, 10) : 1);
        }
        if (argc >= 4 && argc <= 5 && std::strcmp(argv[1], "tree") == 0) {
            const long long files = std::atoll(argv[3]);
            if (files < 1)
                return Usage();
            return MakeTree(argv[2], files, argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "library_make_copies: %s\n", e.what());
        return 1;
    }
    return Usage();
}
