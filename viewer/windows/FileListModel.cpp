#include "FileListModel.h"

#include "FileListText.h"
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
    const CFileInfo* file = index.isValid() ? FileAt(index.row()) : nullptr;
    if (!file)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 2 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return QString::fromStdU16String(std::u16string(file->m_findData.cFileName()));
    case 1: return QString::fromStdU16String(FormatFileDate(file->m_findData.ftLastWriteTime));
    case 2: return QString::fromStdU16String(FormatSizeKB(file->GetSize()));
    default: return {};
    }
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == 2 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("名前");
    case 1: return QStringLiteral("更新日時");
    case 2: return QStringLiteral("サイズ");
    default: return {};
    }
}
