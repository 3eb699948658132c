/*
 * Turns a hit's two tree pointers into path text: IsFolderHit decides whether a file name follows
 * the folder's path and backslash.
 */
#include "SearchResult.h"

#include "FolderInfo.h"

bool CSearchResult::IsFolderHit() const { return !m_pItem || m_pItem == m_pFolder; }

void CSearchResult::AppendPath(std::u16string& out) const
{
    if (!m_pFolder)
        return;
    out += m_pFolder->GetFullPath();
    out += u'\\';
    if (!IsFolderHit())
        out += m_pItem->m_findData.cFileName();
}

std::u16string CSearchResult::Path() const
{
    std::u16string path;
    AppendPath(path);
    return path;
}
