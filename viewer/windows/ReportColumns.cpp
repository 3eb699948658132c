/*
 * Turns one file record, or none, into what a list shows in a cell, role by role, and supplies the
 * column titles the same way. A role or column that is not handled gets an empty QVariant, which
 * leaves the view to its defaults. Nothing is kept between calls.
 */
#include "ReportColumns.h"

#include "EntryIcons.h"
#include "FileInfo.h"
#include "FileListText.h"

namespace {
QVariant Alignment(int column)
{
    return column == 2 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
}
}  // namespace

QString ExactSizeText(uint64_t bytes)
{
    QString digits = QString::number(bytes);
    // Working from the right keeps the positions still to come valid: "1234567" gets a comma at 4,
    // then at 1, and i = -2 ends the loop. Three digits or fewer start at 0 or below and get none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return digits + QStringLiteral(" バイト");
}

QVariant ReportCellData(int column, int role, std::u16string_view firstText, const CFileInfo* item)
{
    if (role == Qt::TextAlignmentRole)
        return Alignment(column);
    // The column shows whole kilobytes; the exact count is a hover away.
    if (role == Qt::ToolTipRole)
        return column == 2 && item ? QVariant(ExactSizeText(item->GetSize())) : QVariant();
    // The entry's kind from its name alone: a search hit's text is a path, its name is the
    // part after the last backslash.
    if (role == Qt::DecorationRole) {
        if (column != 0 || !item)
            return {};
        if (item->m_findData.IsDirectory())
            return FolderIcon();
        // "\Docs\a.txt" has its last backslash at 5, so the name is "a.txt"; a text without one is
        // the name itself.
        const size_t slash = firstText.rfind(u'\\');
        const std::u16string_view name = slash == std::u16string_view::npos ? firstText : firstText.substr(slash + 1);
        return FileIcon(QString::fromStdU16String(std::u16string(name)));
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        // The copy gives the cell its own text, so the buffer behind firstText may change
        // afterwards.
        return QString::fromStdU16String(std::u16string(firstText));
    case 1:
        return item ? QString::fromStdU16String(FormatFileDate(item->m_findData.ftLastWriteTime)) : QString();
    case 2:
        return item ? QString::fromStdU16String(FormatSizeKB(item->GetSize())) : QString();
    default:
        return {};
    }
}

QVariant ReportHeaderData(int section, Qt::Orientation orientation, int role, const QString& firstTitle)
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return Alignment(section);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return firstTitle;
    case 1:
        return QStringLiteral("更新日時");
    case 2:
        return QStringLiteral("サイズ");
    default:
        return {};
    }
}
