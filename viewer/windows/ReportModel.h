#pragma once
// What the file list and the search result list share as item models: the three columns
// (ReportColumns), sorting by a column and back to the stored order, and dragging rows out
// as text.
//
// Sorting orders a vector of record indexes, never the records: the document's tree and
// hit list stay as they were, so exports and jumps that read them see the stored order.
// The sort key is kept when the records change, so a list shown after a folder change or a
// new search comes sorted the same way.

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFileInfo;

class CReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CReportModel(QObject* parent = nullptr);

    // column 0: by name without regard to case (simple case folding, as the viewer's name
    // comparison), names equal that way by their UTF-16 code units; 1: by the write time;
    // 2: by the byte count. Rows without a record sort before all others. Equal keys keep the
    // stored order in both directions. column -1 returns to the stored order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // -1 while the rows are in the stored order.
    int SortColumn() const { return m_nSortColumn; }
    Qt::SortOrder SortOrder() const { return m_nSortOrder; }

    // The index of row's record in the stored order; -1 for no row.
    int StoredIndex(int row) const;
    // The row that shows the record at stored index; -1 for none.
    int RowOfStored(size_t stored) const;
    // The path of row's record as the viewer shows it ("\Docs\a.txt").
    std::u16string RowPath(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // text/plain: the paths of the rows of indexes, in row order, one a line (LF between
    // lines, as other programs on the desktop expect), escaped name bytes as U+FFFD.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

protected:
    // The records in the stored order. Text is column 0's: a view of the record's own text,
    // or of scratch when the text has to be made (a hit keeps no text), valid until scratch
    // changes; item may be null.
    virtual size_t StoredCount() const = 0;
    virtual std::u16string_view StoredText(size_t stored, std::u16string& scratch) const = 0;
    virtual const CFileInfo* StoredItem(size_t stored) const = 0;
    virtual std::u16string StoredPath(size_t stored) const = 0;
    virtual QString FirstTitle() const = 0;
    // Orders the records anew by the kept key; to be called between beginResetModel and
    // endResetModel after the records changed.
    void ApplySortKey();

private:
    std::vector<uint32_t> Ordered(int column, Qt::SortOrder order) const;

    std::vector<uint32_t> m_order;  // empty: the stored order
    int m_nSortColumn = -1;
    Qt::SortOrder m_nSortOrder = Qt::AscendingOrder;
};
