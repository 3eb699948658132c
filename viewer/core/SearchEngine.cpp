#include "SearchEngine.h"

#include "FolderInfo.h"
#include "SearchResultList.h"
#include "WildcardMatch.h"

#include <vector>

std::u16string MakeSearchPattern(std::u16string_view text)
{
    std::u16string pattern(text);
    if (pattern.empty() || pattern.front() != u'*')
        pattern.insert(pattern.begin(), u'*');
    if (pattern.back() != u'*')
        pattern.push_back(u'*');
    return pattern;
}

namespace {
bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// Tests one folder's own name and its files. Returns false when the cancel flag ended it.
bool VisitFolder(CFolderInfo& folder, const CNamePattern& pattern, bool testFolders, bool testFiles,
                 const std::atomic<bool>& cancel, CSearchResultList& results)
{
    // The folder's path is made only when the folder has a hit, and once for all its hits.
    std::u16string folderPath;
    bool havePath = false;
    auto pathOfFolder = [&]() -> const std::u16string& {
        if (!havePath) {
            folderPath = folder.GetFullPath();
            folderPath += u'\\';
            havePath = true;
        }
        return folderPath;
    };
    if (testFolders && pattern.Matches(folder.m_findData.cFileName()))
        results.AddTail(CSearchResult(pathOfFolder(), &folder, &folder));
    if (!testFiles)
        return true;
    for (CFileInfo& file : folder.m_files) {
        if (Cancelled(cancel))
            return false;
        const std::u16string_view name = file.m_findData.cFileName();
        if (pattern.Matches(name)) {
            std::u16string path;
            path.reserve(pathOfFolder().size() + name.size());
            path += pathOfFolder();
            path += name;
            results.AddTail(CSearchResult(std::move(path), &folder, &file));
        }
    }
    return true;
}
}  // namespace

void SearchFolder(CFolderInfo& start, const CNamePattern& pattern, bool testFolders, bool testFiles,
                  const std::atomic<bool>& cancel, CSearchResultList& results)
{
    struct Frame {
        CFolderInfo* folder;
        size_t nextChild;
    };
    if (!VisitFolder(start, pattern, testFolders, testFiles, cancel, results))
        return;
    std::vector<Frame> stack{{&start, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.nextChild == top.folder->m_subFolders.size()) {
            stack.pop_back();
            continue;
        }
        if (Cancelled(cancel))
            return;
        CFolderInfo& child = *top.folder->m_subFolders[top.nextChild++];
        if (!VisitFolder(child, pattern, testFolders, testFiles, cancel, results))
            return;
        stack.push_back({&child, 0});
    }
}
