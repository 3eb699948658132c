#include "TestCatalog.h"

#include "Archive.h"
#include "AtomicFile.h"
#include "StructureFile.h"

#include <ctime>
#include <vector>

CTestCatalog::CTestCatalog() : m_pRoot(std::make_unique<CFolderInfo>())
{
    m_pRoot->m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
}

CFolderInfo& CTestCatalog::AddFolder(CFolderInfo& parent, std::u16string_view name)
{
    CFolderInfo& child = parent.AddSubFolder();
    child.m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    child.m_findData.names = m_pRoot->NamePool().Add(name, {});
    for (CFolderInfo* f = &parent; f; f = f->m_parent)
        f->m_folderCount += 1;
    return child;
}

CFileInfo& CTestCatalog::AddFile(CFolderInfo& folder, std::u16string_view name, uint64_t size, uint64_t writeTime)
{
    CFileInfo file;
    file.m_findData.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    file.m_findData.nFileSizeHigh = uint32_t(size >> 32);
    file.m_findData.nFileSizeLow = uint32_t(size);
    file.m_findData.ftLastWriteTime = FILETIME::FromValue(writeTime);
    file.m_findData.names = m_pRoot->NamePool().Add(name, {});
    CFileInfo& added = folder.AddFile(file);
    folder.m_fileCount += 1;  // a scan counts a folder's own files
    for (CFolderInfo* f = &folder; f; f = f->m_parent)
        f->m_totalSize += int64_t(size);
    return added;
}

void CTestCatalog::Store(const std::string& path)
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
    StoreStructure(ar, {m_pRoot->m_folderCount, files}, *m_pRoot);
    ar.Flush();
    file.Commit();
}

void StoreExampleCatalog(const std::string& path)
{
    CTestCatalog c;
    CFolderInfo& root = c.Root();
    c.AddFile(root, u"a.txt", 10, FileTimeUtc(2024, 3, 5, 9, 7));
    CFolderInfo& docs = c.AddFolder(root, u"Docs");
    c.AddFile(docs, u"b.doc", 1000);
    c.AddFile(docs, u"c.doc", 2000);
    c.AddFile(docs, u"C.DOC", 5);
    CFolderInfo& old = c.AddFolder(docs, u"Old");
    c.AddFile(old, u"d.doc", 3000);
    c.AddFolder(root, u"Music");
    c.Store(path);
}

uint64_t FileTimeUtc(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    const int64_t seconds = int64_t(timegm(&tm));
    return uint64_t(seconds + 11644473600LL) * 10000000ULL;
}
