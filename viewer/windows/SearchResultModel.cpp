#include "SearchResultModel.h"

#include "FileInfo.h"
#include "ReportColumns.h"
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
    const CSearchResult* item = index.isValid() ? ResultAt(index.row()) : nullptr;
    if (!item)
        return {};
    return ReportCellData(index.column(), role, item->m_strPath, item->m_pItem);
}

QVariant CSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ReportHeaderData(section, orientation, role, QStringLiteral("検索結果"));
}
