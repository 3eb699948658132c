#pragma once
// The hits of the last search as a three-column list model (検索結果, 更新日時, サイズ),
// one row per record of the document's result list, in hit order unless sorted
// (CReportModel).
//
// The row count is fixed at each Fill, so the list may be read only while nothing appends
// to it: the windows clear the model before a search starts and refill it afterwards.
// The records belong to the document; Clear must be called before they go.

#include "ReportModel.h"
#include "SearchResult.h"

#include <optional>

class CSearchResultList;

class CSearchResultModel : public CReportModel {
    Q_OBJECT
public:
    explicit CSearchResultModel(QObject* parent = nullptr);

    // Shows the first rows records of results (not owned).
    void Fill(const CSearchResultList* results, size_t rows);
    void Clear() { Fill(nullptr, 0); }
    // The record that row shows (none for a row that is not there).
    std::optional<CSearchResult> ResultAt(int row) const;

protected:
    size_t StoredCount() const override { return size_t(m_nRows); }
    std::u16string_view StoredText(size_t stored, std::u16string& scratch) const override;
    const CFileInfo* StoredItem(size_t stored) const override;
    std::u16string StoredPath(size_t stored) const override;
    QString FirstTitle() const override { return QStringLiteral("検索結果"); }

private:
    const CSearchResultList* m_pResults = nullptr;
    int m_nRows = 0;
};
