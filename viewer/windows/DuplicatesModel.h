#pragma once
// The groups of a duplicates search as a tree model: each group a top row (its kind 確実 /
// 推定 / 候補, the size of each member, the number of members, the bytes it would free, the
// number of catalogs), its members as child rows (the catalog's label, the path, the size,
// the write time as the file list shows it).
//
// The model owns the result and the catalogs it was asked over and reads rows straight from
// the result's vectors: no row is copied. Groups come in the result's order (most bytes to
// free first) until a column is sorted (a header click): then by that column's value (the
// name column by the group's name; the label and date columns, which only members have, by
// the bytes to free), ties in the result's order; members always in the result's order.

#include "DuplicateFinder.h"
#include "KeyCatalog.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDuplicatesModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { COL_KIND, COL_LABEL, COL_PATH, COL_SIZE, COL_DATE, COL_COUNT, COL_FREE, COL_CATALOGS, COL_END };

    explicit CDuplicatesModel(QObject* parent = nullptr);

    void Reset(CDuplicateResult result, std::vector<CKeyCatalog> catalogs);
    void Clear() { Reset({}, {}); }
    const CDuplicateResult& Result() const { return m_result; }
    const std::vector<CKeyCatalog>& Catalogs() const { return m_catalogs; }

    // The group of a top row (in the result's m_groups), or -1.
    int GroupAt(const QModelIndex& index) const;
    // The member of a child row (in the result's members), or -1.
    int64_t MemberAt(const QModelIndex& index) const;
    // The top row showing group (in the result's order).
    QModelIndex GroupIndex(size_t group) const;
    // The export's lines, one per member, groups in the rows' order: the group's number (its
    // row + 1), the kind, the size in bytes, the label, the path, the write time, joined by
    // tabs (no line end).
    void ForEachExportLine(const std::function<void(const std::u16string&)>& sink) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QVariant GroupData(const CDuplicateGroup& group, int column) const;
    QVariant MemberData(size_t member, uint64_t size, int column) const;
    // Whether group a comes before group b in the sorted column (a strict order).
    bool Before(uint32_t a, uint32_t b) const;

    CDuplicateResult m_result;
    std::vector<CKeyCatalog> m_catalogs;
    std::vector<uint32_t> m_rows;   // top row -> group
    std::vector<uint32_t> m_rowOf;  // group -> top row
    int m_nSortColumn = -1;         // none: the result's order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
