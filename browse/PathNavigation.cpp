/*
 * Walks a backslash-separated path down a loaded tree one component at a time, holding the folder
 * reached and any file found in locals until the whole path has matched.
 */
#include "PathNavigation.h"

#include "CaseFold.h"
#include "FolderInfo.h"
#include "SearchResult.h"

bool ResolvePath(CFolderInfo& root, std::u16string_view path, CJumpTarget& target)
{
    // The cast picks the CSearchResult overload; without it this call would choose itself and
    // never end.
    if (!ResolvePath(root, path, static_cast<CSearchResult&>(target)))
        return false;
    target.m_strPath = std::u16string(path);
    return true;
}

bool ResolvePath(CFolderInfo& root, std::u16string_view path, CSearchResult& target)
{
    CFolderInfo* folder = &root;
    CFileInfo* file = nullptr;
    size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == u'\\') {
            ++pos;
            continue;
        }
        size_t end = path.find(u'\\', pos);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view component = path.substr(pos, end - pos);
        pos = end;
        // Separators are skipped before this test, so "a.txt\" still names the file while
        // "a.txt\b" fails.
        if (file)
            return false;  // something follows a file's name
        CFolderInfo* next = nullptr;
        for (const auto& sub : folder->m_subFolders) {
            if (EqualsNoCase(sub->m_findData.cFileName(), component)) {
                next = sub.get();
                break;
            }
        }
        // Subfolders are tried first, so a file with the same name as one cannot be reached.
        if (next) {
            folder = next;
            continue;
        }
        for (CFileInfo& candidate : folder->m_files) {
            if (EqualsNoCase(candidate.m_findData.cFileName(), component)) {
                file = &candidate;
                break;
            }
        }
        if (!file)
            return false;
    }
    // Written only now, so that the failure returns above leave target untouched; m_pItem is null
    // when the path ends at a folder.
    target.m_pFolder = folder;
    target.m_pItem = file;
    return true;
}

std::u16string PathFromPathBar(std::u16string_view typed)
{
    std::u16string path(typed);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}
