#include "FileListModel.h"

#include "ReportColumns.h"
#include "FolderInfo.h"

CFileListModel::CFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CFileListModel::SetFolder(CFolderInfo* folder)
{
    beginResetModel();
    m_pFolder = folder;
    endResetModel();
}

CFileInfo* CFileListModel::FileAt(int row) const
{
    if (!m_pFolder || row < 0 || size_t(row) >= m_pFolder->m_files.size())
        return nullptr;
    return &m_pFolder->m_files[size_t(row)];
}

int CFileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_pFolder ? 0 : int(m_pFolder->m_files.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CFileListModel::data(const QModelIndex& index, int role) const
{
    const CFileInfo* item = index.isValid() ? FileAt(index.row()) : nullptr;
    if (!item)
        return {};
    return ReportCellData(index.column(), role, item->m_findData.cFileName(), item);
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ReportHeaderData(section, orientation, role, QStringLiteral("名前"));
}
