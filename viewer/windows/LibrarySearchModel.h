#pragma once
// The hits of a search across the library as a table model: the catalog's label, then the
// path in the catalog as the one-catalog search shows it. Rows are in the search's order
// (catalog after catalog in the library's order, each in its walk order).
//
// The model owns the hits and a copy of the catalogs they come from: the catalogs are set
// when a search starts (Reset), the hits of each catalog are appended when that catalog's
// search job has ended (Append); nothing else writes them.

#include "CatalogLibrary.h"
#include "LibrarySearch.h"

#include <QAbstractTableModel>

#include <unordered_map>
#include <vector>

class CLibrarySearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COL_LABEL, COL_PATH, COL_COUNT };

    explicit CLibrarySearchModel(QObject* parent = nullptr);

    // Shows hits of the catalogs (any order; looked up by id).
    void Reset(std::vector<CLibraryHit> hits, const std::vector<CLibraryCatalog>& catalogs);
    void Clear() { Reset({}, {}); }
    // Adds hits after the rows shown.
    void Append(std::vector<CLibraryHit> hits);
    const CLibraryHit* HitAt(int row) const;
    // The catalog the hit of row came from; null for no such row.
    const CLibraryCatalog* CatalogAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<CLibraryHit> m_hits;
    std::unordered_map<int64_t, CLibraryCatalog> m_catalogs;
};
