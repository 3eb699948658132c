#pragma once
// One folder of a saved tree: its own entry, its child folders and files in listing order,
// and the counts and byte totals of everything below it.
//
// Ownership: the root owns the tree's arena, and the arena holds every other folder, every
// file record and every name; destroying the root frees the whole tree at once. m_parent
// never owns. Lists only grow by appending; nothing sorts or removes entries of a built
// tree, and pointers to folders and files stay valid as long as the root lives.

#include "FileInfo.h"
#include "TreeArena.h"
#include "RecordList.h"

#include <memory>
#include <string>

class CFolderInfo;

// A non-owning link from a folder to one of its child folders.
class CFolderLink {
public:
    CFolderLink() = default;
    CFolderLink(CFolderInfo* p) : m_p(p) {}
    CFolderInfo* get() const { return m_p; }
    CFolderInfo* operator->() const { return m_p; }
    CFolderInfo& operator*() const { return *m_p; }
    operator CFolderInfo*() const { return m_p; }

private:
    CFolderInfo* m_p = nullptr;
};

class CFolderInfo : public CFileInfo {
public:
    CFolderInfo() = default;
    ~CFolderInfo();  // the root frees the arena, and with it the whole tree
    CFolderInfo(const CFolderInfo&) = delete;
    CFolderInfo& operator=(const CFolderInfo&) = delete;

    // Stores or loads this folder with its whole subtree. Loading a blank root fills it
    // from the archive; on an error the records read so far stay attached and the
    // exception goes to the caller, which decides whether to keep the partial tree.
    // Neither direction recurses, so a file nested to any depth cannot exhaust the stack.
    void Serialize(CArchive& ar);
    // Storing this folder alone, in the pieces Serialize writes around its subfolders'
    // subtrees: the head (its own record, counts, totals and number of subfolders) before
    // them, the files after them. StoredHeadSize depends on the names alone, so the head's
    // place is known before its totals are.
    void StoreHead(CArchive& ar) const;
    void StoreFiles(CArchive& ar) const;
    size_t StoredHeadSize() const;

    // The folder's path inside the tree: empty for the root, else the parent's path,
    // a backslash and the folder's name.
    std::u16string GetFullPath() const;

    // The arena of the tree this folder belongs to (made on first use by a root).
    CTreeArena& Arena();

    // Building. A new child folder, blank, in the tree's arena, with m_parent set but not
    // yet in m_subFolders: a loader attaches it only once it is complete.
    CFolderInfo* NewSubFolder();
    void AttachSubFolder(CFolderInfo* child) { m_subFolders.Append(child, Arena()); }
    // NewSubFolder and AttachSubFolder in one.
    CFolderInfo& AddSubFolder();
    // Builds below this folder in another arena from now on: a scan that builds parts of a
    // tree on several threads gives each thread its own, which the root's arena adopts.
    void UseArena(CTreeArena& arena) { m_pArena = &arena; }
    CFileInfo& AddFile(const CFileInfo& file);
    // Exact sizes, so a list built by appending wastes nothing.
    void ReserveSubFolders(size_t n) { m_subFolders.Reserve(n, Arena()); }
    void ReserveFiles(size_t n) { m_files.Reserve(n, Arena()); }

    // The name blocks of all files, when AddFile saw each one start where the one before
    // ended (as a loader that adds names right before their records makes them): a scan
    // of this run of blocks, in list order, reads the first record and nothing else of
    // the list. Empty otherwise. Relies on what every builder does: a file's names are
    // set before AddFile and never replaced after it. See CEntryNames for a block's layout.
    std::u16string_view PackedFileNames() const
    {
        if (m_nPackedNameUnits == NAMES_NOT_PACKED || m_files.empty())
            return {};
        return {m_files.front().m_findData.names.Block(), m_nPackedNameUnits};
    }

    CRecordList<CFolderLink> m_subFolders;
    CRecordList<CFileInfo, ListPlace::apart> m_files;  // a search reads only their names
private:
    // Units of the files' packed name blocks, or NAMES_NOT_PACKED. Fills the padding after
    // m_files: no cost in size.
    static constexpr uint32_t NAMES_NOT_PACKED = UINT32_MAX;
    uint32_t m_nPackedNameUnits = 0;

public:
    int64_t m_folderCount = 0;  // folders anywhere below, this one not counted
    int64_t m_fileCount = 0;    // scanned/stored: own files; loaded: files anywhere below
    int64_t m_totalSize = 0;    // bytes of all files anywhere below
    CFolderInfo* m_parent = nullptr;

private:
    CTreeArena* m_pArena = nullptr;  // the tree's; owned by the folder the arena names as owner
};

static_assert(sizeof(CFolderInfo) == 120, "a folder record is kept small: hundreds of thousands are held");
