#pragma once
// The hits of a search across the library as a table model: the catalog's label, the path in
// the catalog as the one-catalog search shows it, a file's size and the write time as the
// file list shows them. Rows are in the search's order (catalog after catalog in the
// library's order, each in its walk order) until a column is sorted (a header click): then
// by that column, ties in the search's order, also as later catalogs' hits come in.
//
// The model owns the hits and a copy of the catalogs they come from: the catalogs are set
// when a search starts (Reset), the hits of each catalog are appended when that catalog's
// search job has ended (Append); nothing else writes them. Rows name hits through an index
// vector, so a sort moves no hit.

#include "CatalogLibrary.h"
#include "LibrarySearch.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CLibrarySearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COL_LABEL, COL_PATH, COL_SIZE, COL_DATE, COL_COUNT };

    explicit CLibrarySearchModel(QObject* parent = nullptr);

    // Shows hits of the catalogs (any order; looked up by id), in the search's order.
    void Reset(std::vector<CLibraryHit> hits, const std::vector<CLibraryCatalog>& catalogs);
    void Clear() { Reset({}, {}); }
    // Adds hits after the rows shown (into their places when a column is sorted).
    void Append(std::vector<CLibraryHit> hits);
    const CLibraryHit* HitAt(int row) const;
    // The catalog the hit of row came from; null for no such row.
    const CLibraryCatalog* CatalogAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const CLibraryCatalog* CatalogOf(const CLibraryHit& hit) const;
    // Whether hit a comes before hit b in the sorted column (a strict order).
    bool Before(uint32_t a, uint32_t b) const;
    // fromSearchOrder: a new column's sort, whose ties keep the search's order; else the
    // rows are sorted already but for the ones just appended (in the search's order).
    void SortRows(bool fromSearchOrder);

    std::vector<CLibraryHit> m_hits;  // in the search's order
    std::vector<uint32_t> m_rows;     // row -> hit
    int m_nSortColumn = -1;           // none: the search's order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::unordered_map<int64_t, CLibraryCatalog> m_catalogs;
};
