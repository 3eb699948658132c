#pragma once
// The catalogs of the library as a table model: label, saved folder, date saved, folder and
// file counts, note, the catalog file, its state (接続中 and where, when the disk it was saved
// from is mounted now; 見つかりません for a file that was not there at the last look), and a
// mark for a catalog whose file was not there. Label and note are edited in place; the edit goes to the library through
// the commit function, and the row shows what the library then holds.
//
// The model holds a copy of the list (Reset), taken on the user-interface thread; nothing
// else writes it.

#include "CatalogLibrary.h"
#include "VolumeFacts.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class CLibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COL_LABEL, COL_FOLDER, COL_DATE, COL_FOLDERS, COL_FILES, COL_NOTE, COL_PATH, COL_STATE, COL_COUNT };

    // Stores an edit of label or note (column COL_LABEL or COL_NOTE) for the entry id;
    // false when the library refused (the commit has told the user why).
    using Commit = std::function<bool(int64_t id, Column column, const std::u16string& text)>;

    explicit CLibraryModel(QObject* parent = nullptr);
    void SetCommit(Commit commit) { m_commit = std::move(commit); }

    // Where the mounted disks are looked up (tests point them at fixtures); before Reset.
    void SetSystemPaths(CSystemPaths paths) { m_paths = std::move(paths); }
    // Shows catalogs (in the library's order); which of their disks are mounted is looked up
    // here, once, not at every paint.
    void Reset(std::vector<CLibraryCatalog> catalogs);
    const std::vector<CLibraryCatalog>& Catalogs() const { return m_catalogs; }
    const CLibraryCatalog* CatalogAt(int row) const;
    // The row of the entry id; -1 when it is not shown.
    int RowOf(int64_t id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::vector<CLibraryCatalog> m_catalogs;
    std::vector<QString> m_states;  // COL_STATE of each row
    CSystemPaths m_paths;
    Commit m_commit;
};

// A time saved (seconds since 1970 UTC) in local time, as the lists show dates.
QString LibraryDateText(int64_t seconds);
