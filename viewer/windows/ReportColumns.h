#pragma once
// The three columns that the file list and the search result list share: a name (or a
// hit's path), the write date and the size, with the size right-aligned.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <string_view>

class CFileInfo;

// The cell of column for role: the display text, the alignment, and for the size the exact
// byte count as tool tip. item may be null: its date and size are empty.
QVariant ReportCellData(int column, int role, std::u16string_view firstText, const CFileInfo* item);

// The column titles: firstTitle, then "更新日時" and "サイズ".
QVariant ReportHeaderData(int section, Qt::Orientation orientation, int role, const QString& firstTitle);

// bytes with "," between groups of three digits, then " バイト": "1,234,567 バイト".
QString ExactSizeText(uint64_t bytes);
