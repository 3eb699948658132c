#include "FolderInfo.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "ProgressCounters.h"

#include <algorithm>

namespace {
// The least bytes a record can take in a file: its fixed fields (names may be cut off by
// the end of data), plus for a folder its two counts and two list lengths. A count that
// promises more records than the bytes left could hold is not used to size anything.
constexpr uint64_t MIN_FILE_RECORD = 44;
constexpr uint64_t MIN_FOLDER_RECORD = 44 + 8 + 8 + 4 + 4;

// Damaged files may hold any counts; sums of them wrap instead of overflowing.
int64_t WrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }

template <typename Vector> void ReserveChecked(Vector& v, uint32_t count, const CArchive& ar, uint64_t minRecord)
{
    v.reserve(size_t(std::min<uint64_t>(count, ar.BytesLeft() / minRecord)));
}

// Own entry, both counts and the number of child folders: everything before the children.
uint32_t LoadFolderHead(CFolderInfo& folder, CArchive& ar)
{
    folder.CFileInfo::Serialize(ar);
    folder.m_folderCount = 0;
    folder.m_fileCount = 0;
    folder.m_totalSize = 0;
    folder.m_folderCount = ar.ReadI64();
    folder.m_fileCount = ar.ReadI64();
    const uint32_t n = ar.ReadU32();
    ReserveChecked(folder.m_subFolders, n, ar, MIN_FOLDER_RECORD);
    return n;
}

void LoadFiles(CFolderInfo& folder, CArchive& ar)
{
    const uint32_t m = ar.ReadU32();
    ReserveChecked(folder.m_files, m, ar, MIN_FILE_RECORD);
    for (uint32_t i = 0; i < m; ++i) {
        CFileInfo file;
        file.Serialize(ar);
        folder.m_files.push_back(file);
        BumpCounter(g_loadedFiles);
        folder.m_totalSize = WrapAdd(folder.m_totalSize, int64_t(file.GetSize()));
    }
}

void StoreFolderHead(const CFolderInfo& folder, CArchive& ar)
{
    const_cast<CFolderInfo&>(folder).CFileInfo::Serialize(ar);
    ar.WriteI64(folder.m_folderCount);
    ar.WriteI64(folder.m_fileCount);
    ar.WriteU32(uint32_t(folder.m_subFolders.size()));
}

void StoreFiles(const CFolderInfo& folder, CArchive& ar)
{
    ar.WriteU32(uint32_t(folder.m_files.size()));
    for (const CFileInfo& file : folder.m_files) {
        const_cast<CFileInfo&>(file).Serialize(ar);
        BumpCounter(g_storedFiles);
    }
}
}  // namespace

CFolderInfo::~CFolderInfo()
{
    // Take the subtree apart level by level instead of letting each folder's destructor
    // recurse into its children.
    std::vector<std::unique_ptr<CFolderInfo>> pending = std::move(m_subFolders);
    while (!pending.empty()) {
        std::unique_ptr<CFolderInfo> folder = std::move(pending.back());
        pending.pop_back();
        for (auto& child : folder->m_subFolders)
            pending.push_back(std::move(child));
        folder->m_subFolders.clear();
    }
}

CNamePool& CFolderInfo::NamePool()
{
    CFolderInfo* root = this;
    while (root->m_parent)
        root = root->m_parent;
    if (!root->m_pNamePool)
        root->m_pNamePool = std::make_unique<CNamePool>();
    return *root->m_pNamePool;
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
        std::unique_ptr<CFolderInfo> owned;  // loading: not attached until complete
    };
    std::vector<Frame> stack;

    if (ar.IsStoring()) {
        StoreFolderHead(*this, ar);
        stack.push_back({this, 0, 0, nullptr});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.nextChild < top.folder->m_subFolders.size()) {
                CFolderInfo* child = top.folder->m_subFolders[top.nextChild++].get();
                StoreFolderHead(*child, ar);
                stack.push_back({child, 0, 0, nullptr});
                continue;
            }
            StoreFiles(*top.folder, ar);
            stack.pop_back();
            if (!stack.empty())
                BumpCounter(g_storedFolders);
        }
        return;
    }

    CNamePool* savedPool = ar.m_pNamePool;
    ar.m_pNamePool = &NamePool();
    try {
        stack.push_back({this, 0, LoadFolderHead(*this, ar), nullptr});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.left > 0) {
                --top.left;
                auto child = std::make_unique<CFolderInfo>();
                CFolderInfo* raw = child.get();
                // Link before loading so the child finds the tree's pool; it is attached
                // to the parent's list only when complete.
                raw->m_parent = top.folder;
                stack.push_back({raw, 0, 0, std::move(child)});
                stack.back().left = LoadFolderHead(*raw, ar);
                continue;
            }
            LoadFiles(*top.folder, ar);
            std::unique_ptr<CFolderInfo> done = std::move(top.owned);
            stack.pop_back();
            if (!done)
                break;  // the folder Serialize was called on
            CFolderInfo& parent = *stack.back().folder;
            parent.m_fileCount = WrapAdd(parent.m_fileCount, done->m_fileCount);
            parent.m_totalSize = WrapAdd(parent.m_totalSize, done->m_totalSize);
            parent.m_subFolders.push_back(std::move(done));
            BumpCounter(g_loadedFolders);
        }
    } catch (...) {
        ar.m_pNamePool = savedPool;
        throw;
    }
    ar.m_pNamePool = savedPool;
}
