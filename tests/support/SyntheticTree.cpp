/*
 * Fills a tree shape with seeded pseudo-random names, sizes and times, either as CFolderInfo
 * records or as real directories and files. Generate decides what exists and in which order, and
 * two callbacks from its caller make the entries. Folders are passed around as creation numbers, 0
 * being the root, so both callers keep a vector whose position n is folder n and append to it once
 * per new folder. The in-memory tree gets its subtree sums in a second pass, and a catalog is
 * written from it with a header counted beforehand.
 */
#include "SyntheticTree.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "AtomicFile.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "CatalogStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <stdexcept>

namespace {
// The running number n keeps the names apart, since Generate raises it with every entry. Folders
// get an extension too: prefix dir with n = 20 gives dir_000020.dat, or the Japanese form ending
// in .jpg.
std::string NameFor(const char* prefix, int64_t n, std::mt19937& rng)
{
    char buffer[64];
    // One name in eight carries Japanese letters, as real disks here do.
    if (rng() % 8 == 0)
        std::snprintf(buffer, sizeof buffer, "%s_写真_%06lld.jpg", prefix, (long long)n);
    else
        std::snprintf(buffer, sizeof buffer, "%s_%06lld.dat", prefix, (long long)n);
    return buffer;
}

const char* const WORDS[] = {
    "photo",   "summer", "trip",     "report",     "final",     "draft",    "backup",       "project",  "invoice",
    "meeting", "notes",  "budget",   "music",      "live",      "album",    "video",        "holiday",  "family",
    "school",  "work",   "design",   "scan",       "letter",    "contract", "presentation", "data",     "export",
    "archive", "camera", "phone",    "Screenshot", "IMG",       "DSC",      "Document",     "Untitled", "copy",
    "old",     "new",    "review",   "client",     "Quarterly", "Annual",   "Tokyo",        "Osaka",    "Kyoto",
    "beach",   "garden", "birthday", "wedding",    "concert",   "recipe",   "manual",       "setup",    "driver",
    "release", "source", "test",     "sample",     "template",  "chapter"};
const char* const JAPANESE[] = {"写真",   "旅行",   "京都",   "大阪",   "東京",   "会議",   "資料",
                                "議事録", "見積書", "請求書", "家族",   "運動会", "卒業式", "年賀状",
                                "日記",   "報告書", "企画書", "契約書", "名簿",   "予定表", "音楽",
                                "動画",   "夏休み", "お正月", "花見",   "紅葉",   "温泉",   "子供",
                                "誕生日", "結婚式", "発表会", "練習",   "原稿",   "下書き", "完成版"};
const char* const EXTENSIONS[] = {".jpg", ".JPG", ".png", ".mp3",  ".mp4", ".pdf",  ".docx", ".xlsx",
                                  ".txt", ".zip", ".mov", ".heic", ".wav", ".pptx", ".csv",  ".html"};
const char* const SEPARATORS[] = {"_", "-", " ", ""};

// Taking the array by reference lets N follow the table's length, so entries can be added without
// a count to update.
template <size_t N> const char* Pick(const char* const (&list)[N], std::mt19937& rng) { return list[rng() % N]; }

// Unlike NameFor, this does not promise unique names: n enters only one of the four endings, and
// there just its last four digits.
std::string VariedName(bool folder, int64_t n, std::mt19937& rng)
{
    std::string name;
    const char* sep = Pick(SEPARATORS, rng);
    const bool japanese = rng() % 4 == 0;
    const int words = japanese ? 2 + int(rng() % 4) : 1 + int(rng() % 4);
    for (int i = 0; i < words; ++i) {
        if (i)
            name += sep;
        name += japanese ? Pick(JAPANESE, rng) : Pick(WORDS, rng);
    }
    char number[32];
    switch (rng() % 4) {
    case 0:
        // Years run from 1998 to 2025, and days stop at 28 so that the date exists in every month.
        // Remainders 26, 2 and 14 after the separator _ give _20240315.
        std::snprintf(number, sizeof number, "%s%04u%02u%02u", sep, unsigned(1998 + rng() % 28),
                      unsigned(1 + rng() % 12), unsigned(1 + rng() % 28));
        break;
    case 1:
        std::snprintf(number, sizeof number, "%s%04lld", sep, (long long)(n % 10000));
        break;
    case 2:
        std::snprintf(number, sizeof number, "%s(%u)", sep, unsigned(1 + rng() % 9));
        break;
    default:
        std::snprintf(number, sizeof number, "%s%llu", sep, (unsigned long long)(rng() % 100000));
        break;
    }
    name += number;
    if (!folder)
        name += Pick(EXTENSIONS, rng);
    return name;
}

// Walks the shape breadth-first, calling addFolder(parentIndex, name) and
// addFile(folderIndex, name, size, time) until about shape.m_entries entries exist.
template <typename AddFolder, typename AddFile>
int64_t Generate(const CTreeShape& shape, AddFolder addFolder, AddFile addFile)
{
    std::mt19937 rng(shape.m_seed);
    const bool varied = shape.m_names == NameStyle::varied;
    auto NameFor = [&](const char* prefix, int64_t n, std::mt19937& r) {
        // Only the prefix's first letter tells a folder, which gets no extension, from a file, so
        // a new prefix must respect that. The :: reaches the function that this lambda hides.
        return varied ? VariedName(prefix[0] == 'd', n, r) : ::NameFor(prefix, n, r);
    };
    std::deque<int64_t> queue{0};  // folder 0 is the root
    int64_t made = 0, folders = 1;
    // The limit is tested before each entry, so made never passes it. With 20 files and 6
    // subfolders per folder and a limit of 30, the root takes files 0 to 19 and folders 20 to 25,
    // the first subfolder takes files 26 to 29, and the other five stay empty. With 0 subfolders
    // per folder the queue runs dry after the root, and the result can be below the limit.
    while (!queue.empty() && made < shape.m_entries) {
        const int64_t folder = queue.front();
        queue.pop_front();
        for (int i = 0; i < shape.m_filesPerFolder && made < shape.m_entries; ++i, ++made)
            addFile(folder, NameFor("file", made, rng), uint64_t(rng() % 200000), uint64_t(rng()));
        for (int i = 0; i < shape.m_subFoldersPerFolder && made < shape.m_entries; ++i, ++made) {
            addFolder(folder, NameFor("dir", made, rng));
            // The number queued must equal the position at which addFolder has just stored the
            // folder; the root holds 0, so new ones start at 1.
            queue.push_back(folders++);
        }
    }
    return made;
}

// Reads errno here, so call it straight after the failing system call.
void Fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}
}  // namespace

std::unique_ptr<CFolderInfo> MakeSyntheticTree(const CTreeShape& shape)
{
    auto root = std::make_unique<CFolderInfo>();
    CTreeArena& pool = root->Arena();
    // Holds bare pointers while the tree grows, which relies on a folder keeping its address when
    // siblings are added.
    std::vector<CFolderInfo*> folders{root.get()};
    const uint64_t baseTime = 133000000000000000ull;  // 2022
    Generate(
        shape,
        [&](int64_t parent, const std::string& name) {
            CFolderInfo& child = folders[size_t(parent)]->AddSubFolder();
            child.m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
            child.m_findData.names = pool.Add(DecodeNativeName(name), {});
            folders.push_back(&child);
        },
        [&](int64_t folder, const std::string& name, uint64_t size, uint64_t time) {
            CFileInfo file;
            WIN32_FIND_DATAW& fd = file.m_findData;
            fd.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
            // The draw counts seconds and FILETIME counts steps of 100 ns, hence the factor of ten
            // million. A 32-bit draw reaches about 136 years past the base, well within 64 bits.
            fd.ftLastWriteTime = FILETIME::FromValue(baseTime + time * 10000000ull);
            fd.ftCreationTime = fd.ftLastWriteTime;
            fd.ftLastAccessTime = fd.ftLastWriteTime;
            fd.nFileSizeLow = uint32_t(size);
            fd.names = pool.Add(DecodeNativeName(name), {});
            CFolderInfo& f = *folders[size_t(folder)];
            f.AddFile(file);
            // Own files only: the pass below hands sizes and folder counts up to the parent, but
            // not this count.
            f.m_fileCount += 1;
            f.m_totalSize += int64_t(size);
        });
    // Totals as a scan leaves them: children before parents, so walk the list backwards.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        CFolderInfo& f = **it;
        // The children stand later in the list and have already added their sums, so the total is
        // final and can be split: 5 GiB becomes high 1, low 1073741824.
        f.m_findData.nFileSizeLow = uint32_t(uint64_t(f.m_totalSize));
        f.m_findData.nFileSizeHigh = uint32_t(uint64_t(f.m_totalSize) >> 32);
        if (f.m_parent) {
            f.m_parent->m_folderCount += f.m_folderCount + 1;
            f.m_parent->m_totalSize += f.m_totalSize;
        }
    }
    return root;
}

// Relies on m_folderCount being summed up to the root, which does not count itself. Files need a
// walk because m_fileCount covers a single folder in such a tree.
CCatalogHeader HeaderFor(const CFolderInfo& root)
{
    int64_t files = 0;
    std::vector<const CFolderInfo*> stack{&root};
    while (!stack.empty()) {
        const CFolderInfo* f = stack.back();
        stack.pop_back();
        files += int64_t(f->m_files.size());
        for (const auto& c : f->m_subFolders)
            stack.push_back(c.get());
    }
    return {root.m_folderCount, files};
}

int64_t WriteSyntheticCatalog(const std::string& path, const CTreeShape& shape)
{
    return WriteSyntheticTree(path, *MakeSyntheticTree(shape));
}

int64_t WriteSyntheticTree(const std::string& path, const CFolderInfo& root)
{
    const CCatalogHeader header = HeaderFor(root);
    CAtomicFile file(path);
    CArchive ar(file.Descriptor(), CArchive::store, path);
    StoreCatalog(ar, header, const_cast<CFolderInfo&>(root));
    // Bytes still buffered in the archive must reach the descriptor before the commit, or the
    // catalog could lack its end. An exception before this point skips the commit.
    ar.Flush();
    file.Commit();
    return header.m_folderTotal + header.m_fileTotal;
}

int64_t MakeSyntheticFolder(const std::string& path, const CTreeShape& shape)
{
    if (::mkdir(path.c_str(), 0755) != 0)
        Fail("cannot create", path);
    std::vector<std::string> paths{path};
    return Generate(
        shape,
        [&](int64_t parent, const std::string& name) {
            std::string p = paths[size_t(parent)] + "/" + name;
            if (::mkdir(p.c_str(), 0755) != 0)
                Fail("cannot create", p);
            paths.push_back(std::move(p));
        },
        [&](int64_t folder, const std::string& name, uint64_t size, uint64_t) {
            const std::string p = paths[size_t(folder)] + "/" + name;
            const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            // Gives the file its length without writing any data, so large shapes are quick to
            // make.
            if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0)
                Fail("cannot create", p);
            ::close(fd);
        });
}
