#pragma once
// Helpers of the viewer-core and qdx tests: trees built by hand, stored as catalogs
// (in a CTempDir, whose header brings the whole-file helpers too).

#include "Archive.h"
#include "AtomicFile.h"
#include "FolderInfo.h"
#include "CatalogStore.h"
#include "TempDir.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testtree {

// A tree built by hand, with counts and totals as a scan would leave them (own files in
// m_fileCount) until Finish() turns them into loaded values (files of the subtree).
class CTestTree {
public:
    CTestTree() : m_pRoot(std::make_unique<CFolderInfo>()) { m_pRoot->Arena(); }

    CFolderInfo& Root() { return *m_pRoot; }
    std::unique_ptr<CFolderInfo> Take() { return std::move(m_pRoot); }

    // count: add 1 to the folder count of every ancestor (quadratic for very deep trees).
    CFolderInfo& AddFolder(CFolderInfo& parent, std::u16string_view name, bool count = true)
    {
        CFolderInfo& child = NewChild(parent);
        child.m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        child.m_findData.names = m_pRoot->Arena().Add(name, {});
        for (CFolderInfo* f = &parent; f && count; f = f->m_parent)
            f->m_folderCount += 1;
        return child;
    }

    CFileInfo& AddFile(CFolderInfo& folder, std::u16string_view name, uint64_t size = 0, uint64_t writeTime = 0)
    {
        CFileInfo file;
        file.m_findData.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
        file.m_findData.nFileSizeHigh = uint32_t(size >> 32);
        file.m_findData.nFileSizeLow = uint32_t(size);
        file.m_findData.ftLastWriteTime = FILETIME::FromValue(writeTime);
        file.m_findData.names = m_pRoot->Arena().Add(name, {});
        CFileInfo& added = Append(folder, file);
        folder.m_fileCount += 1;
        for (CFolderInfo* f = &folder; f; f = f->m_parent)
            f->m_totalSize += int64_t(size);
        return added;
    }

    // Writes the tree as a catalog (stored counts: own files per folder).
    void Store(const std::string& path, int64_t folderTotal = -1, int64_t fileTotal = -1)
    {
        int64_t files = 0;
        std::vector<CFolderInfo*> stack{m_pRoot.get()};
        while (!stack.empty()) {
            CFolderInfo* f = stack.back();
            stack.pop_back();
            files += int64_t(f->m_files.size());
            f->m_findData.nFileSizeHigh = uint32_t(uint64_t(f->m_totalSize) >> 32);
            f->m_findData.nFileSizeLow = uint32_t(uint64_t(f->m_totalSize));
            for (auto& c : f->m_subFolders)
                stack.push_back(c.get());
        }
        CAtomicFile file(path);
        CArchive ar(file.Descriptor(), CArchive::store, path, 4096);
        StoreCatalog(ar, {folderTotal >= 0 ? folderTotal : m_pRoot->m_folderCount, fileTotal >= 0 ? fileTotal : files},
                     *m_pRoot);
        ar.Flush();
        file.Commit();
    }

    // Turns each folder's m_fileCount into the files of its whole subtree, as loading does.
    void Finish()
    {
        std::vector<CFolderInfo*> order{m_pRoot.get()};
        for (size_t i = 0; i < order.size(); ++i)
            for (auto& c : order[i]->m_subFolders)
                order.push_back(c.get());
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if ((*it)->m_parent)
                (*it)->m_parent->m_fileCount += (*it)->m_fileCount;
    }

private:
    // The tree's building calls, whichever form the records take (owned child pointers in
    // std::vector, or lists in the tree's arena).
    template <typename Folder> static Folder& NewChild(Folder& parent)
    {
        if constexpr (requires { parent.AddSubFolder(); }) {
            return parent.AddSubFolder();
        } else {
            auto child = std::make_unique<Folder>();
            child->m_parent = &parent;
            Folder& ref = *child;
            parent.m_subFolders.push_back(std::move(child));
            return ref;
        }
    }
    template <typename Folder> static CFileInfo& Append(Folder& folder, const CFileInfo& file)
    {
        if constexpr (requires { folder.AddFile(file); }) {
            return folder.AddFile(file);
        } else {
            folder.m_files.push_back(file);
            return folder.m_files.back();
        }
    }

    std::unique_ptr<CFolderInfo> m_pRoot;
};

// The tree of the export examples: a.txt; Docs (b.doc 1,000 B, c.doc 2,000 B; Old with
// d.doc 3,000 B); Music (empty).
struct CExampleTree {
    CTestTree tree;
    CFolderInfo* docs;
    CFolderInfo* old;
    CFolderInfo* music;

    CExampleTree()
    {
        CFolderInfo& root = tree.Root();
        tree.AddFile(root, u"a.txt", 10);
        docs = &tree.AddFolder(root, u"Docs");
        tree.AddFile(*docs, u"b.doc", 1000);
        tree.AddFile(*docs, u"c.doc", 2000);
        old = &tree.AddFolder(*docs, u"Old");
        tree.AddFile(*old, u"d.doc", 3000);
        music = &tree.AddFolder(root, u"Music");
    }
};

// Two catalogs for the comparison's tests, stored at oldPath and newPath. old: a.txt; Docs
// (b.doc, c.doc); Old (d.doc), all written at PAIR_T1. new: a.txt grown and written at
// PAIR_T2, c.doc gone, d.doc moved to New, and a folder 写真 added with one file, addedName.
inline constexpr uint64_t PAIR_T1 = 133000000000000000ull;   // 2022
inline constexpr uint64_t PAIR_T2 = PAIR_T1 + 600000000ull;  // a minute later
inline void StoreComparedPair(const std::string& oldPath, const std::string& newPath, std::u16string_view addedName)
{
    CTestTree a;
    a.AddFile(a.Root(), u"a.txt", 10, PAIR_T1);
    CFolderInfo& docs = a.AddFolder(a.Root(), u"Docs");
    a.AddFile(docs, u"b.doc", 1000, PAIR_T1);
    a.AddFile(docs, u"c.doc", 2000, PAIR_T1);
    a.AddFile(a.AddFolder(a.Root(), u"Old"), u"d.doc", 3000, PAIR_T1);
    a.Store(oldPath);
    CTestTree b;
    b.AddFile(b.Root(), u"a.txt", 12, PAIR_T2);
    b.AddFile(b.AddFolder(b.Root(), u"Docs"), u"b.doc", 1000, PAIR_T1);
    b.AddFile(b.AddFolder(b.Root(), u"New"), u"d.doc", 3000, PAIR_T1);
    b.AddFile(b.AddFolder(b.Root(), u"写真"), addedName, 5, PAIR_T2);
    b.Store(newPath);
}

// UTF-16 text as its little-endian bytes.
inline std::string Utf16Bytes(std::u16string_view text)
{
    std::string bytes;
    for (char16_t u : text) {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    return bytes;
}

}  // namespace testtree
