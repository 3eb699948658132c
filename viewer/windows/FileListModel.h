#pragma once
// The files of one folder as a three-column list model (名前, 更新日時, サイズ): one row
// per record of the folder's m_files, in list order unless sorted (CReportModel). Texts
// are made when a row is painted, so a folder of any size lists at once.
//
// The folder belongs to the document; Clear must be called before its tree goes.

#include "ReportModel.h"

class CFileInfo;
class CFolderInfo;

class CFileListModel : public CReportModel {
    Q_OBJECT
public:
    explicit CFileListModel(QObject* parent = nullptr);

    void SetFolder(CFolderInfo* folder);
    void Clear() { SetFolder(nullptr); }
    CFolderInfo* Folder() const { return m_pFolder; }
    // The record that row shows.
    CFileInfo* FileAt(int row) const;

protected:
    size_t StoredCount() const override;
    std::u16string_view StoredText(size_t stored, std::u16string& scratch) const override;
    const CFileInfo* StoredItem(size_t stored) const override;
    std::u16string StoredPath(size_t stored) const override;
    QString FirstTitle() const override { return QStringLiteral("名前"); }

private:
    CFolderInfo* m_pFolder = nullptr;
};
