#include "SearchResultModel.h"

#include "FileInfo.h"
#include "FileListText.h"
#include "SearchResultList.h"

#include <climits>

CSearchResultModel::CSearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void CSearchResultModel::Fill(const CSearchResultList* results, size_t rows)
{
    beginResetModel();
    m_pResults = results;
    m_nRows = results ? int(std::min({rows, results->size(), size_t(INT_MAX)})) : 0;
    endResetModel();
}

const CSearchResult* CSearchResultModel::ResultAt(int row) const
{
    if (!m_pResults || row < 0 || row >= m_nRows)
        return nullptr;
    return &(*m_pResults)[size_t(row)];
}

int CSearchResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_nRows; }

int CSearchResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CSearchResultModel::data(const QModelIndex& index, int role) const
{
    const CSearchResult* result = index.isValid() ? ResultAt(index.row()) : nullptr;
    if (!result)
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 2 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                   : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return QString::fromStdU16String(result->m_strPath);
    case 1:
        return result->m_pItem ? QString::fromStdU16String(FormatFileDate(result->m_pItem->m_findData.ftLastWriteTime))
                               : QString();
    case 2: return result->m_pItem ? QString::fromStdU16String(FormatSizeKB(result->m_pItem->GetSize())) : QString();
    default: return {};
    }
}

QVariant CSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == 2 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("検索結果");
    case 1: return QStringLiteral("更新日時");
    case 2: return QStringLiteral("サイズ");
    default: return {};
    }
}
