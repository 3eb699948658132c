#pragma once
// One folder of a saved tree: its own entry, its child folders and files in listing order,
// and the counts and byte totals of everything below it.
//
// Ownership: a folder owns its child folders and its files. The root also owns the tree's
// name pool, so names stay valid exactly as long as the tree does. m_parent never owns.
// Lists only grow by appending; nothing sorts or removes entries of a built tree.
// Pointers to folders and files stay valid once the tree is built.

#include "FileInfo.h"
#include "NamePool.h"

#include <memory>
#include <string>
#include <vector>

class CFolderInfo : public CFileInfo {
public:
    CFolderInfo() = default;
    ~CFolderInfo();  // destroys the subtree without recursion, so any depth is safe
    CFolderInfo(const CFolderInfo&) = delete;
    CFolderInfo& operator=(const CFolderInfo&) = delete;

    // Stores or loads this folder with its whole subtree. Loading a blank root fills it
    // from the archive; on an error the records read so far stay attached and the
    // exception goes to the caller, which decides whether to keep the partial tree.
    // Neither direction recurses, so a file nested to any depth cannot exhaust the stack.
    void Serialize(CArchive& ar);

    // The folder's path inside the tree: empty for the root, else the parent's path,
    // a backslash and the folder's name.
    std::u16string GetFullPath() const;

    // The name pool of the tree this folder belongs to (made on first use by the root).
    CNamePool& NamePool();

    bool IsRoot() const { return m_parent == nullptr; }

    std::vector<std::unique_ptr<CFolderInfo>> m_subFolders;
    std::vector<CFileInfo> m_files;
    int64_t m_folderCount = 0;  // folders anywhere below, this one not counted
    int64_t m_fileCount = 0;    // scanned/stored: own files; loaded: files anywhere below
    int64_t m_totalSize = 0;    // bytes of all files anywhere below
    CFolderInfo* m_parent = nullptr;

private:
    std::unique_ptr<CNamePool> m_pNamePool;  // only on the root
};
