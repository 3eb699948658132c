/*
 * Presents one folder's subfolders and files as a sortable table without copying them. SetFolder
 * numbers the entries by their stored place, sums their sizes and sorts the numbers; from then on
 * a row is looked up through m_rows to a place and from there to the entry. Sorting rearranges the
 * numbers alone, so the folder is left untouched, but its lists must not change while rows stand
 * over them. The cell texts, tooltips and shares are worked out on request in data.
 */
#include "SpaceListModel.h"

#include "CaseFold.h"
#include "FolderInfo.h"
#include "FolderLabel.h"
#include "Treemap.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <numeric>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

// Names by their units folded one by one (a surrogate pair's halves fold as themselves),
// then exactly: nothing is allocated, a million rows sort at once.
int CompareNames(std::u16string_view a, std::u16string_view b)
{
    // The first differing folded unit decides; if the common part is equal, the shorter name goes
    // first, so "ab" comes before "abc". Names that differ in case alone reach the exact
    // comparison at the end, which gives them a fixed order instead of a tie.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char32_t fa = FoldCase(char32_t(a[i])), fb = FoldCase(char32_t(b[i]));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Compares instead of subtracting, because the difference of two unsigned sizes would wrap: 1 - 2
// is a huge positive number.
int Compare(auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); }
}  // namespace

CSpaceListModel::CSpaceListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CSpaceListModel::SetFolder(const CFolderInfo* folder)
{
    // Everything between begin and end may change the row count; views drop their indexes and
    // selection on the reset. The sort column and order are kept, so the next folder appears in
    // the order last chosen.
    beginResetModel();
    m_pFolder = folder;
    m_rows.clear();
    m_nTotal = 0;
    if (folder) {
        m_rows.resize(folder->m_subFolders.size() + folder->m_files.size());
        // With 2 subfolders and 3 files the places are 0 to 4: 0 and 1 are the subfolders, 2 to 4
        // the files.
        std::iota(m_rows.begin(), m_rows.end(), 0u);
        // SizeAt reads through m_pFolder and m_rows, so both must be set before this loop. The sum
        // does not depend on the row order and can be taken before sorting.
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_nTotal += SizeAt(int(i));
        SortRows();
    }
    endResetModel();
}

bool CSpaceListModel::IsFolder(int row) const
{
    // The place decides, not the row: after sorting, folders and files may be mixed.
    return m_pFolder && row >= 0 && size_t(row) < m_rows.size() && m_rows[size_t(row)] < m_pFolder->m_subFolders.size();
}

const CFileInfo* CSpaceListModel::EntryAt(int row) const
{
    if (!m_pFolder || row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    // With 2 subfolders, place 3 is the file at index 1. The pointer returned leads into the
    // folder's own storage and is good for as long as that is.
    const uint32_t place = m_rows[size_t(row)];
    const size_t subfolders = m_pFolder->m_subFolders.size();
    if (place < subfolders)
        return m_pFolder->m_subFolders[place].get();
    return &m_pFolder->m_files[place - subfolders];
}

int CSpaceListModel::RowOf(const CFileInfo* entry) const
{
    // Compares addresses, not names, and walks the rows one by one, so the cost grows with the
    // folder's entry count.
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (EntryAt(int(row)) == entry)
            return int(row);
    return -1;
}

uint64_t CSpaceListModel::SizeAt(int row) const
{
    const CFileInfo* entry = EntryAt(row);
    if (!entry)
        return 0;
    // The cast holds because IsFolder has confirmed that the place lies among the subfolders. A
    // folder counts with its stored total, a file with its own size.
    return IsFolder(row) ? uint64_t(static_cast<const CFolderInfo*>(entry)->m_totalSize) : entry->GetSize();
}

int64_t CSpaceListModel::FilesAt(int row) const
{
    if (!IsFolder(row))
        return 1;
    // A negative count is raised to 0, so that the conversion to unsigned in data cannot turn it
    // into a huge number.
    return std::max<int64_t>(static_cast<const CFolderInfo*>(EntryAt(row))->m_fileCount, 0);
}

// The table is flat: a valid parent is a cell, and cells have no children.
int CSpaceListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int CSpaceListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

QVariant CSpaceListModel::data(const QModelIndex& index, int role) const
{
    const CFileInfo* entry = EntryAt(index.row());
    if (!entry)
        return {};
    const uint64_t size = SizeAt(index.row());
    // The share is taken of the sum of the rows; a row of 250 bytes in a total of 1000 has the
    // share 0.25 and shows as 25.0%.
    const double share = ShareOf(size, m_nTotal);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case COLUMN_NAME:
            return Text(entry->m_findData.cFileName());
        case COLUMN_SIZE:
            return Text(FormatReadableSize(size));
        case COLUMN_SHARE:
            return QString::number(share * 100, 'f', 1) + QLatin1Char('%');
        case COLUMN_FILES:
            // Files leave this column blank rather than showing a 1.
            return IsFolder(index.row()) ? Text(FormatWithCommas(uint64_t(FilesAt(index.row())))) : QString();
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == COLUMN_NAME)
            return QApplication::style()->standardIcon(IsFolder(index.row()) ? QStyle::SP_DirIcon
                                                                             : QStyle::SP_FileIcon);
        return {};
    case Qt::ToolTipRole:
        // The cell shows a shortened size, so the exact byte count is given here.
        if (index.column() == COLUMN_SIZE)
            return Text(FormatWithCommas(size)) + QStringLiteral(" バイト");
        if (index.column() == COLUMN_NAME && !IsFolder(index.row()))
            return Text(FileKindName(KindOfFile(entry->m_findData.cFileName())));
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == COLUMN_NAME ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                             : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case SHARE_ROLE:
        return share;
    default:
        return {};
    }
}

QVariant CSpaceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case COLUMN_NAME:
        return QStringLiteral("名前");
    case COLUMN_SIZE:
        return QStringLiteral("サイズ");
    case COLUMN_SHARE:
        return QStringLiteral("割合");
    case COLUMN_FILES:
        return QStringLiteral("ファイル数");
    default:
        return {};
    }
}

void CSpaceListModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table leaves the present order as it is.
    if (column < 0 || column >= COLUMN_COUNT)
        return;
    emit layoutAboutToBeChanged();
    // Stored before sorting because SortRows takes its orders from these members, and SetFolder
    // sorts by them again later.
    m_nSortColumn = column;
    m_sortOrder = order;
    SortRows();
    emit layoutChanged();
}

void CSpaceListModel::SortRows()
{
    if (!m_pFolder)
        return;
    const size_t subfolders = m_pFolder->m_subFolders.size();
    // These helpers take a stored place, not a row. EntryAt and SizeAt would read m_rows, which is
    // being rearranged while the sort runs.
    const auto entry = [&](uint32_t place) -> const CFileInfo& {
        return place < subfolders ? static_cast<const CFileInfo&>(*m_pFolder->m_subFolders[place].get())
                                  : m_pFolder->m_files[place - subfolders];
    };
    const auto size = [&](uint32_t place) {
        return place < subfolders ? uint64_t(m_pFolder->m_subFolders[place]->m_totalSize)
                                  : m_pFolder->m_files[place - subfolders].GetSize();
    };
    const auto files = [&](uint32_t place) {
        // Files count as -1 here, which puts them below a folder with 0 files instead of level
        // with it.
        return place < subfolders ? m_pFolder->m_subFolders[place]->m_fileCount : int64_t{-1};
    };
    const auto compare = [&](uint32_t a, uint32_t b) {
        switch (m_nSortColumn) {
        case COLUMN_NAME:
            return CompareNames(entry(a).m_findData.cFileName(), entry(b).m_findData.cFileName());
        case COLUMN_FILES:
            return Compare(files(a), files(b));
        // Size and share both land here: the shares have one common total, so they order the rows
        // just as the sizes do.
        default:
            return Compare(size(a), size(b));
        }
    };
    // Ties keep the stored order either way, so equal rows stay where the listing had them.
    const int sign = m_sortOrder == Qt::AscendingOrder ? 1 : -1;
    std::sort(m_rows.begin(), m_rows.end(), [&](uint32_t a, uint32_t b) {
        // The sign turns the column's result around but not the tie break, and std::sort itself
        // promises no order for equals. Two 10-byte rows at places 1 and 4 stand as 1, 4 both
        // ascending and descending.
        const int c = sign * compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
}
