#pragma once
// The files of one folder as a three-column list model (名前, 更新日時, サイズ): one row
// per record of the folder's m_files, in list order. Texts are made when a row is painted,
// so a folder of any size lists at once.
//
// The folder belongs to the document; Clear must be called before its tree goes.

#include <QAbstractTableModel>

class CFileInfo;
class CFolderInfo;

class CFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CFileListModel(QObject* parent = nullptr);

    void SetFolder(CFolderInfo* folder);
    void Clear() { SetFolder(nullptr); }
    CFolderInfo* Folder() const { return m_pFolder; }
    CFileInfo* FileAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    CFolderInfo* m_pFolder = nullptr;
};
