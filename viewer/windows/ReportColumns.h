#pragma once
// The three columns that the file list and the search result list share: a name (or a
// hit's path), the write date and the size, with the size right-aligned.

#include <QString>
#include <QVariant>

#include <string_view>

class CFileInfo;

// The cell of column for role. item may be null (a folder hit): its date and size are empty.
QVariant ReportCellData(int column, int role, std::u16string_view firstText, const CFileInfo* item);

// The column titles: firstTitle, then "更新日時" and "サイズ".
QVariant ReportHeaderData(int section, Qt::Orientation orientation, int role, const QString& firstTitle);
