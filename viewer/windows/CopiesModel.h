#pragma once
// The files of a copies search (FindCopies) as a table model: a mark for a file with no copy
// elsewhere (コピーなし, in the colour and with the icon of a removed entry of the comparison,
// which read in light and dark themes), the path, the size, the write time as the file list
// shows it, the number of copies elsewhere and the catalogs holding them with how sure each
// is ("BACKUP-2 (確実)、OLD (推定)").
//
// The model owns the result and the catalogs it was asked over and reads rows straight from
// the result's vectors (rows name files through an index vector); files come in the
// result's order. Only-uncopied shows the files with no copy alone.

#include "CopyFinder.h"
#include "KeyCatalog.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCopiesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { COL_MARK, COL_PATH, COL_SIZE, COL_DATE, COL_COPIES, COL_HOLDERS, COL_END };

    explicit CCopiesModel(QObject* parent = nullptr);

    void Reset(CCopiesResult result, std::vector<CKeyCatalog> catalogs);
    void Clear() { Reset({}, {}); }
    // Shows only the files with no copy elsewhere (the list's other rows hidden), or all.
    void SetOnlyUncopied(bool only);
    bool OnlyUncopied() const { return m_bOnlyUncopied; }
    const CCopiesResult& Result() const { return m_result; }
    const std::vector<CKeyCatalog>& Catalogs() const { return m_catalogs; }
    // The file of a row, or null.
    const CCopiesResult::File* FileAt(int row) const;
    // "BACKUP-2 (確実)、OLD (推定)": the catalogs holding a copy of file, in the order asked.
    std::u16string HoldersText(const CCopiesResult::File& file) const;
    // The export's lines, one per row shown: the mark (コピーなし or empty), the path, the size
    // in bytes, the write time, the number of copies, the catalogs holding them, joined by tabs.
    void ForEachExportLine(const std::function<void(const std::u16string&)>& sink) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void FillRows();
    QVariant Display(const CCopiesResult::File& file, int column) const;

    CCopiesResult m_result;
    std::vector<CKeyCatalog> m_catalogs;
    std::vector<uint32_t> m_rows;  // row -> file
    bool m_bOnlyUncopied = false;
};

// The mark of a file with no copy elsewhere.
QString NoCopyText();
