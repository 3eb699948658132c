/*
 * Supplies CReportModel with rows read straight from a result list that it does not own. Fill
 * swaps the list and the row count inside a model reset and has the kept sort key applied again;
 * the text and path of a row are made from its record on request.
 */
#include "SearchResultModel.h"

#include "FileInfo.h"
#include "SearchResultList.h"

#include <algorithm>
#include <climits>

CSearchResultModel::CSearchResultModel(QObject* parent) : CReportModel(parent) {}

void CSearchResultModel::Fill(const CSearchResultList* results, size_t rows)
{
    beginResetModel();
    m_pResults = results;
    // Takes the smallest of the request, the list's size and what an int row can number: 10 rows
    // asked of 7 records give 7. A null list gives 0 rows, so no valid row leads to a null
    // m_pResults.
    m_nRows = results ? int(std::min({rows, results->size(), size_t(INT_MAX)})) : 0;
    // Must follow the new count, since the order is built for exactly StoredCount records.
    ApplySortKey();
    endResetModel();
}

std::optional<CSearchResult> CSearchResultModel::ResultAt(int row) const
{
    const int stored = StoredIndex(row);
    if (stored < 0)
        return std::nullopt;
    return (*m_pResults)[size_t(stored)];
}

std::u16string_view CSearchResultModel::StoredText(size_t stored, std::u16string& scratch) const
{
    // AppendPath adds to what is there, so text left from an earlier record has to go first.
    scratch.clear();
    (*m_pResults)[stored].AppendPath(scratch);
    return scratch;
}

const CFileInfo* CSearchResultModel::StoredItem(size_t stored) const { return (*m_pResults)[stored].m_pItem; }

std::u16string CSearchResultModel::StoredPath(size_t stored) const { return (*m_pResults)[stored].Path(); }
