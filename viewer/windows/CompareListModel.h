#pragma once
// The differences directly in one folder of a comparison, one row each in list order:
// kind (word, colour, icon), name, old and new size in bytes, old and new write time,
// and for a moved file the place it came from. The model does not own the list or the
// folder tree; both must outlive it (the comparison window owns all three).

#include "DiffEntry.h"

#include <QAbstractTableModel>

#include <vector>

struct CDiffFolder;

class CCompareListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { KIND, NAME, OLD_SIZE, NEW_SIZE, OLD_TIME, NEW_TIME, MOVED_FROM, COLUMN_COUNT };

    explicit CCompareListModel(const std::vector<CDiffEntry>& entries, QObject* parent = nullptr);

    // Shows folder's differences (null: none). A reset.
    void SetFolder(const CDiffFolder* folder);
    const CDiffFolder* Folder() const { return m_pFolder; }
    // The difference of a row; null for an invalid index.
    const CDiffEntry* EntryAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<CDiffEntry>& m_entries;
    const CDiffFolder* m_pFolder = nullptr;
};
