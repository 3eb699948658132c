#pragma once
// CSpaceListModel: the subfolders and files of the space view's folder as a table: name,
// size, share of the folder (with a bar) and files. Rows stand over the folder's stored
// lists through one index vector (subfolders first, then files), sorted largest first until
// a header asks for another column or order; nothing of the tree is copied or moved.
// Zero-byte files and empty folders are rows like any other, with 0 bytes and 0.0%.
//
// Not owned: the folder must outlive the rows (SetFolder(nullptr) before the tree goes).

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

class CFileInfo;
class CFolderInfo;

class CSpaceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COLUMN_NAME, COLUMN_SIZE, COLUMN_SHARE, COLUMN_FILES, COLUMN_COUNT };
    // The share (0..1) of a row's size in the folder's, for the bar.
    static constexpr int SHARE_ROLE = Qt::UserRole + 1;

    explicit CSpaceListModel(QObject* parent = nullptr);

    // The rows of folder's entries, sorted by size, largest first; null: no rows.
    void SetFolder(const CFolderInfo* folder);
    const CFolderInfo* Folder() const { return m_pFolder; }
    // A row's entry: a subfolder (IsFolder) or a file of the folder.
    const CFileInfo* EntryAt(int row) const;
    bool IsFolder(int row) const;
    // The row of an entry of the folder; -1 when it has none.
    int RowOf(const CFileInfo* entry) const;
    uint64_t SizeAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    int64_t FilesAt(int row) const;
    void SortRows();

    const CFolderInfo* m_pFolder = nullptr;
    std::vector<uint32_t> m_rows;  // stored places: subfolders 0..n-1, then files
    uint64_t m_nTotal = 0;         // the rows' sizes summed: the share's whole
    int m_nSortColumn = COLUMN_SIZE;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
