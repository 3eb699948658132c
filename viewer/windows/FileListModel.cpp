/*
 * Maps rows to the records of a folder it does not own: StoredIndex turns a shown row into an
 * index of m_files, and the Stored overrides work on that index.
 */
#include "FileListModel.h"

#include "FolderInfo.h"

CFileListModel::CFileListModel(QObject* parent) : CReportModel(parent) {}

void CFileListModel::SetFolder(CFolderInfo* folder)
{
    beginResetModel();
    m_pFolder = folder;
    // Runs inside the reset, so no view sees the new folder with the old folder's row order.
    ApplySortKey();
    endResetModel();
}

CFileInfo* CFileListModel::FileAt(int row) const
{
    const int stored = StoredIndex(row);
    // The pointer goes into m_files itself, so it holds only while that vector is unchanged.
    return stored < 0 ? nullptr : &m_pFolder->m_files[size_t(stored)];
}

size_t CFileListModel::StoredCount() const { return m_pFolder ? m_pFolder->m_files.size() : 0; }

std::u16string_view CFileListModel::StoredText(size_t stored, std::u16string&) const
{
    return m_pFolder->m_files[stored].m_findData.cFileName();
}

const CFileInfo* CFileListModel::StoredItem(size_t stored) const { return &m_pFolder->m_files[stored]; }

std::u16string CFileListModel::StoredPath(size_t stored) const
{
    std::u16string path = m_pFolder->GetFullPath();
    path += u'\\';
    path += m_pFolder->m_files[stored].m_findData.cFileName();
    return path;
}
