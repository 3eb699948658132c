/*
 * Puts a sortable order between the rows a view asks for and the records a subclass supplies. A
 * row passes through StoredIndex before its record is read, and sorting changes only m_order, a
 * permutation of the stored indexes. The row count comes straight from StoredCount, so a non-empty
 * m_order must be rebuilt whenever the records change, or rows would map to wrong records or past
 * its end. sort does this with layout signals; ApplySortKey alone sends none.
 */
#include "ReportModel.h"

#include "CaseFold.h"
#include "FileInfo.h"
#include "NameCodec.h"
#include "ReportColumns.h"

#include <QMimeData>

#include <algorithm>
#include <numeric>
#include <span>

namespace {
constexpr uint32_t NO_INDEX = UINT32_MAX;

// The case-folded code points of every name, one after another; a lone surrogate stays
// itself, as in EqualsNoCase.
struct CFoldedNames {
    std::vector<char32_t> m_points;
    // Name i lies between entries i and i + 1: "AB" and "c" give 0, 2, 3. The leading 0 must be
    // there before the first Add.
    std::vector<size_t> m_starts;  // one more than names

    // The span points into m_points, which a later Add may move, so names are read only after the
    // last one is in.
    std::span<const char32_t> Name(uint32_t i) const
    {
        return {m_points.data() + m_starts[i], m_starts[i + 1] - m_starts[i]};
    }
    void Add(std::u16string_view name)
    {
        for (size_t i = 0; i < name.size(); ++i) {
            char32_t c = name[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
                // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. Folding needs the whole code point, not its halves.
                c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
                ++i;
            }
            m_points.push_back(FoldCase(c));
        }
        m_starts.push_back(m_points.size());
    }
};
}  // namespace

CReportModel::CReportModel(QObject* parent) : QAbstractTableModel(parent) {}

std::vector<uint32_t> CReportModel::Ordered(int column, Qt::SortOrder order) const
{
    const size_t count = StoredCount();
    std::vector<uint32_t> rows(count);
    std::iota(rows.begin(), rows.end(), 0u);
    const bool descending = order == Qt::DescendingOrder;
    if (column == 0) {
        CFoldedNames folded;
        folded.m_starts.reserve(count + 1);
        folded.m_starts.push_back(0);
        // Two buffers, because both texts of a comparison may be views of their scratch; with one,
        // making the second text would overwrite the first.
        std::u16string scratch, scratchB;
        for (size_t i = 0; i < count; ++i) {
            scratch.clear();
            folded.Add(StoredText(i, scratch));
        }
        // Texts equal without regard to case are made again here, seldom enough.
        const auto less = [&](uint32_t a, uint32_t b) {
            const auto fa = folded.Name(a), fb = folded.Name(b);
            if (!std::equal(fa.begin(), fa.end(), fb.begin(), fb.end()))
                return std::lexicographical_compare(fa.begin(), fa.end(), fb.begin(), fb.end());
            scratch.clear();
            scratchB.clear();
            // The tie-break makes the order definite: "A.TXT" comes before "a.txt", as 0x41 is
            // below 0x61.
            return StoredText(a, scratch) < StoredText(b, scratchB);
        };
        std::stable_sort(rows.begin(), rows.end(),
                         [&](uint32_t a, uint32_t b) { return descending ? less(b, a) : less(a, b); });
        return rows;
    }
    // Keys read once: a comparison then touches only this vector. Rows without a record get
    // 0 and a flag that puts them first.
    struct CKey {
        // Declared first because the defaulted comparison goes in member order: a missing record
        // sorts below a file of 0 bytes, though both have the value 0. Descending order therefore
        // puts missing records last.
        bool m_bHasItem;
        uint64_t m_nValue;
        auto operator<=>(const CKey&) const = default;
    };
    std::vector<CKey> keys(count);
    for (size_t i = 0; i < count; ++i) {
        const CFileInfo* item = StoredItem(i);
        keys[i] = {item != nullptr, !item         ? 0
                                    : column == 1 ? item->m_findData.ftLastWriteTime.Value()
                                                  : item->GetSize()};
    }
    // Descending swaps the arguments instead of reversing the result, so ties stay in stored
    // order: sizes 5, 9, 5 give rows 1, 0, 2, where a reversal would give 1, 2, 0.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](uint32_t a, uint32_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    return rows;
}

void CReportModel::ApplySortKey()
{
    if (m_nSortColumn < 0)
        m_order.clear();
    else
        m_order = Ordered(m_nSortColumn, m_nSortOrder);
}

void CReportModel::sort(int column, Qt::SortOrder order)
{
    if (column < -1 || column >= 3)
        return;
    // Must precede the reading of the persistent indexes, since selection models add theirs in
    // answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> stored;
    stored.reserve(size_t(before.size()));
    // Rows are turned into stored indexes while the old order still holds; after ApplySortKey the
    // same rows would name other records.
    for (const QModelIndex& index : before)
        stored.push_back(StoredIndex(index.row()));

    m_nSortColumn = column;
    m_nSortOrder = order;
    ApplySortKey();

    // Selections and the current row follow their records.
    std::vector<uint32_t> rowOf;
    // The inverse of the new order, built in one pass to spare a search for each index: an order
    // of 2, 0, 1 gives rowOf 1, 2, 0. It is skipped when no index needs moving.
    if (!before.isEmpty()) {
        rowOf.assign(StoredCount(), NO_INDEX);
        for (size_t row = 0; row < rowOf.size(); ++row)
            rowOf[size_t(StoredIndex(int(row)))] = uint32_t(row);
    }
    // Kept parallel to before, with an invalid index for a row that had no record, because the two
    // lists are matched by position.
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << (stored[size_t(i)] < 0 ? QModelIndex()
                                        : index(int(rowOf[size_t(stored[size_t(i)])]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CReportModel::StoredIndex(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    // An empty m_order means stored order here; an empty list never gets this far, as the range
    // check has already refused its rows.
    return m_order.empty() ? row : int(m_order[size_t(row)]);
}

int CReportModel::RowOfStored(size_t stored) const
{
    if (stored >= StoredCount())
        return -1;
    if (m_order.empty())
        return int(stored);
    // A linear search, so the cost grows with the list; sort uses its own inverse table instead.
    const auto it = std::find(m_order.begin(), m_order.end(), uint32_t(stored));
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

std::u16string CReportModel::RowPath(int row) const
{
    const int stored = StoredIndex(row);
    return stored < 0 ? std::u16string() : StoredPath(size_t(stored));
}

// A valid parent is a cell, and cells have no children: the table is flat.
int CReportModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(StoredCount()); }

int CReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CReportModel::data(const QModelIndex& index, int role) const
{
    const int stored = index.isValid() ? StoredIndex(index.row()) : -1;
    if (stored < 0)
        return {};
    // Only the first column's text and icon read the text, which a hit makes on each call.
    const bool withText = index.column() == 0 && (role == Qt::DisplayRole || role == Qt::DecorationRole);
    // Declared outside the call because text may be a view of it and has to last until
    // ReportCellData returns.
    std::u16string scratch;
    const std::u16string_view text = withText ? StoredText(size_t(stored), scratch) : std::u16string_view();
    return ReportCellData(index.column(), role, text, StoredItem(size_t(stored)));
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return ReportHeaderData(section, orientation, role, FirstTitle());
}

Qt::ItemFlags CReportModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList CReportModel::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* CReportModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.model() == this)
            rows.push_back(index.row());
    // A selected row arrives once per column, in no promised order: 4, 1, 4, 1 becomes 1, 4, so
    // each path is written once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Without data the view starts no drag.
    if (rows.empty())
        return nullptr;
    std::u16string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += RowPath(rows[i]);
    }
    // Done in place on the finished text, before QString takes its copy.
    ReplaceLoneSurrogates(std::span<char16_t>(text.data(), text.size()));
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdU16String(text));
    return mime;
}

Qt::DropActions CReportModel::supportedDragActions() const { return Qt::CopyAction; }
