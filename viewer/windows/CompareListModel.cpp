/*
 * Turns the differences of one folder into table cells for a view. The folder holds positions in
 * the full difference list rather than entries, so a cell request goes from row to position to
 * entry through EntryAt, and then by role and column to a text, colour or icon. SetFolder is the
 * single switch of what is shown and resets the model. Until a folder is set the table has no
 * rows, though its columns and headers are there.
 */
#include "CompareListModel.h"

#include "DiffFolders.h"
#include "DiffKindLook.h"
#include "EntryIcons.h"
#include "FileListText.h"

#include <QLocale>

namespace {
// Bytes with "," between groups of three, whatever the system's locale.
QString Bytes(uint64_t n)
{
    // The C locale leaves group separators out by default; setting the default options clears
    // that, so 1234567 becomes "1,234,567".
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(qulonglong(n));
}

// The entry's own name; a folder's without its trailing "\".
QString NameOf(const CDiffEntry& entry)
{
    // For the folder "\a\b\" the last character is cut and the part after the last backslash, "b",
    // remains. The top folder "\" is one character long, so it isn't cut and its name comes out
    // empty.
    std::u16string_view path = entry.path;
    if (entry.folder && path.size() > 1)
        path.remove_suffix(1);
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    return QString::fromStdU16String(std::u16string(path.substr(path.rfind(u'\\') + 1)));
}
}  // namespace

CCompareListModel::CCompareListModel(const std::vector<CDiffEntry>& entries, QObject* parent)
    : QAbstractTableModel(parent), m_entries(entries)
{}

void CCompareListModel::SetFolder(const CDiffFolder* folder)
{
    beginResetModel();
    m_pFolder = folder;
    endResetModel();
}

const CDiffEntry* CCompareListModel::EntryAt(const QModelIndex& index) const
{
    // A row past the end gives null as well, so an index kept from a larger folder isn't read out
    // of range.
    if (!index.isValid() || !m_pFolder || size_t(index.row()) >= m_pFolder->entries.size())
        return nullptr;
    // Positions refer to m_entries as it was when the folders were built; reordering or shrinking
    // that list would make rows show other entries.
    return &m_entries[m_pFolder->entries[size_t(index.row())]];
}

int CCompareListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_pFolder ? 0 : int(m_pFolder->entries.size());
}

int CCompareListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

QVariant CCompareListModel::data(const QModelIndex& index, int role) const
{
    const CDiffEntry* entry = EntryAt(index);
    if (!entry)
        return {};
    // An added entry has no old side and a removed one no new side: those cells stay blank instead
    // of showing a size of 0.
    const bool before = entry->kind != DiffKind::added;
    const bool after = entry->kind != DiffKind::removed;
    if (role == Qt::ForegroundRole)
        return DiffKindColor(entry->kind);
    if (role == Qt::DecorationRole) {
        if (index.column() == KIND)
            return DiffKindIcon(entry->kind);
        if (index.column() == NAME)
            return entry->folder ? FolderIcon() : FileIcon(NameOf(*entry));
        return {};
    }
    if (role == Qt::TextAlignmentRole && (index.column() == OLD_SIZE || index.column() == NEW_SIZE))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (Column(index.column())) {
    case KIND:
        return DiffKindText(entry->kind);
    case NAME:
        return NameOf(*entry);
    case OLD_SIZE:
        return before ? Bytes(entry->before.size) : QString();
    case NEW_SIZE:
        return after ? Bytes(entry->after.size) : QString();
    case OLD_TIME:
        return before ? QString::fromStdU16String(FormatFileDate(entry->before.writeTime)) : QString();
    case NEW_TIME:
        return after ? QString::fromStdU16String(FormatFileDate(entry->after.writeTime)) : QString();
    case MOVED_FROM:
        return QString::fromStdU16String(entry->oldPath);
    case COLUMN_COUNT:
        break;
    }
    return {};
}

QVariant CCompareListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case KIND:
        return QStringLiteral("種類");
    case NAME:
        return QStringLiteral("名前");
    case OLD_SIZE:
        return QStringLiteral("旧サイズ");
    case NEW_SIZE:
        return QStringLiteral("新サイズ");
    case OLD_TIME:
        return QStringLiteral("旧更新日時");
    case NEW_TIME:
        return QStringLiteral("新更新日時");
    case MOVED_FROM:
        return QStringLiteral("移動元");
    case COLUMN_COUNT:
        break;
    }
    return {};
}
