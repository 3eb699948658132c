#pragma once
// The hits of the last search as a three-column list model (検索結果, 更新日時, サイズ),
// one row per record of the document's result list, in hit order.
//
// The row count is fixed at each Fill, so the list may be read only while nothing appends
// to it: the windows clear the model before a search starts and refill it afterwards.
// The records belong to the document; Clear must be called before they go.

#include <QAbstractTableModel>

class CSearchResult;
class CSearchResultList;

class CSearchResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CSearchResultModel(QObject* parent = nullptr);

    // Shows the first rows records of results (not owned).
    void Fill(const CSearchResultList* results, size_t rows);
    void Clear() { Fill(nullptr, 0); }
    const CSearchResult* ResultAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const CSearchResultList* m_pResults = nullptr;
    int m_nRows = 0;
};
