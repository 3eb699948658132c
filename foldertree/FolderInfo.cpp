#include "FolderInfo.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "CatalogFormat.h"
#include "ProgressCounters.h"

#include <algorithm>

namespace {
// The least bytes a file record can take in a file: its fixed fields (names may be cut
// off by the end of data). A file count that promises more records than the bytes left
// could hold is not used to size anything.
constexpr uint64_t MIN_FILE_RECORD = FIXED_FIELD_BYTES;
// A folder's child list is sized before its children's subtrees are read, and every level
// of a nested chain would size its own list from the same bytes left: so it starts small
// and grows as children arrive. Most folders have fewer children than this.
constexpr uint32_t FIRST_CHILD_SLOTS = 8;

// Damaged files may hold any counts; sums of them wrap instead of overflowing.
int64_t WrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }

// Own entry, both counts and the number of child folders: everything before the children.
uint32_t LoadFolderHead(CFolderInfo& folder, CArchive& ar)
{
    folder.CFileInfo::Serialize(ar);
    folder.m_folderCount = 0;
    folder.m_fileCount = 0;
    folder.m_totalSize = 0;
    const CFolderCounts counts = ReadFolderCounts(ar);
    folder.m_folderCount = counts.m_folders;
    folder.m_fileCount = counts.m_files;
    folder.ReserveSubFolders(std::min(counts.m_subfolders, FIRST_CHILD_SLOTS));
    return counts.m_subfolders;
}

void LoadFiles(CFolderInfo& folder, CArchive& ar, CProgressCounters& progress)
{
    const uint32_t m = ReadFileCount(ar);
    // The files are read right after this, so the bytes left bound the total of all such
    // reservations by the file's size.
    folder.ReserveFiles(size_t(std::min<uint64_t>(m, ar.BytesLeft() / MIN_FILE_RECORD)));
    std::atomic<int64_t>& loaded = progress.m_loadedFiles;
    for (uint32_t i = 0; i < m; ++i) {
        CFileInfo file;
        file.Serialize(ar);
        folder.AddFile(file);
        BumpCounter(loaded);
        folder.m_totalSize = WrapAdd(folder.m_totalSize, int64_t(file.GetSize()));
    }
}

}  // namespace

void CFolderInfo::StoreHead(CArchive& ar) const
{
    WriteFolderHead(
        ar, m_findData,
        {.m_folders = m_folderCount, .m_files = m_fileCount, .m_subfolders = uint32_t(m_subFolders.size())});
}

size_t CFolderInfo::StoredHeadSize() const
{
    return FolderHeadBytes(m_findData.cFileName(), m_findData.cAlternateFileName());
}

void CFolderInfo::StoreFiles(CArchive& ar) const
{
    WriteFileCount(ar, uint32_t(m_files.size()));
    CProgressCounters unread;
    std::atomic<int64_t>& stored = (ar.m_pProgress ? *ar.m_pProgress : unread).m_storedFiles;
    for (const CFileInfo& file : m_files) {
        const_cast<CFileInfo&>(file).Serialize(ar);
        BumpCounter(stored);
    }
}

CFolderInfo::~CFolderInfo()
{
    if (m_pArena && m_pArena->Owner() == this)
        delete m_pArena;
}

CTreeArena& CFolderInfo::Arena()
{
    if (!m_pArena)
        m_pArena = new CTreeArena(this);
    return *m_pArena;
}

CFolderInfo* CFolderInfo::NewSubFolder()
{
    // Folders in the arena are never destroyed one by one: they own nothing but what the
    // arena frees anyway.
    CTreeArena& arena = Arena();
    auto* child = new (arena.Allocate(sizeof(CFolderInfo), alignof(CFolderInfo))) CFolderInfo();
    child->m_parent = this;
    child->m_pArena = &arena;
    return child;
}

CFileInfo& CFolderInfo::AddFile(const CFileInfo& file)
{
    const char16_t* block = file.m_findData.names.Block();
    if (m_files.empty())
        m_nPackedNameUnits = 0;
    if (!block) {
        m_nPackedNameUnits = NAMES_NOT_PACKED;
    } else if (m_nPackedNameUnits != NAMES_NOT_PACKED) {
        const bool follows = m_files.empty() || m_files.front().m_findData.names.Block() + m_nPackedNameUnits == block;
        const uint64_t units = uint64_t(m_nPackedNameUnits) + CEntryNames::BlockUnits(block);
        m_nPackedNameUnits = follows && units < NAMES_NOT_PACKED ? uint32_t(units) : NAMES_NOT_PACKED;
    }
    return m_files.Append(file, Arena());
}

CFolderInfo& CFolderInfo::AddSubFolder()
{
    CFolderInfo* child = NewSubFolder();
    AttachSubFolder(child);
    return *child;
}

std::u16string CFolderInfo::GetFullPath() const
{
    std::vector<std::u16string_view> names;
    size_t length = 0;
    for (const CFolderInfo* f = this; f->m_parent; f = f->m_parent) {
        names.push_back(f->m_findData.cFileName());
        length += 1 + names.back().size();
    }
    std::u16string path;
    path.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += u'\\';
        path += *it;
    }
    return path;
}

void CFolderInfo::Serialize(CArchive& ar)
{
    struct Frame {
        CFolderInfo* folder;
        size_t nextChild;  // storing: index of the next child to write
        uint32_t left;     // loading: children still to read
    };
    std::vector<Frame> stack;
    CProgressCounters unread;
    CProgressCounters& progress = ar.m_pProgress ? *ar.m_pProgress : unread;

    if (ar.IsStoring()) {
        StoreHead(ar);
        stack.push_back({this, 0, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.nextChild < top.folder->m_subFolders.size()) {
                CFolderInfo* child = top.folder->m_subFolders[top.nextChild++].get();
                child->StoreHead(ar);
                stack.push_back({child, 0, 0});
                continue;
            }
            top.folder->StoreFiles(ar);
            stack.pop_back();
            if (!stack.empty())
                BumpCounter(progress.m_storedFolders);
        }
        return;
    }

    CTreeArena* savedPool = ar.m_pArena;
    ar.m_pArena = &Arena();
    try {
        stack.push_back({this, 0, LoadFolderHead(*this, ar)});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.left > 0) {
                --top.left;
                // Attached to the parent's list only when complete.
                CFolderInfo* child = top.folder->NewSubFolder();
                stack.push_back({child, 0, 0});
                stack.back().left = LoadFolderHead(*child, ar);
                continue;
            }
            LoadFiles(*top.folder, ar, progress);
            CFolderInfo* done = top.folder;
            stack.pop_back();
            if (stack.empty())
                break;  // the folder Serialize was called on
            CFolderInfo& parent = *stack.back().folder;
            parent.m_fileCount = WrapAdd(parent.m_fileCount, done->m_fileCount);
            parent.m_totalSize = WrapAdd(parent.m_totalSize, done->m_totalSize);
            parent.AttachSubFolder(done);
            BumpCounter(progress.m_loadedFolders);
        }
    } catch (...) {
        ar.m_pArena = savedPool;
        throw;
    }
    ar.m_pArena = savedPool;
}
