/*
 * Holds search hits and shows them through m_rows, a permutation of hit indexes that sorting
 * rearranges. Reset starts a new list with its catalogs, and Append adds hits at the end and then
 * sorts them into place if a column is sorted. Both sorting paths compare with Before; SortRows
 * also moves the views' persistent indexes along. The hit index doubles as the search's order,
 * which is how ties are settled.
 */
#include "LibrarySearchModel.h"

#include "FileListText.h"
#include "NameCodec.h"

#include <QLocale>

#include <algorithm>
#include <iterator>
#include <numeric>

CLibrarySearchModel::CLibrarySearchModel(QObject* parent) : QAbstractTableModel(parent) {}

void CLibrarySearchModel::Reset(std::vector<CLibraryHit> hits, const std::vector<CLibraryCatalog>& catalogs)
{
    beginResetModel();
    m_hits = std::move(hits);
    m_rows.resize(m_hits.size());
    // Row i shows hit i at first, which is the search's order.
    std::iota(m_rows.begin(), m_rows.end(), 0u);
    m_catalogs.clear();
    for (const CLibraryCatalog& c : catalogs)
        m_catalogs.emplace(c.m_id, c);
    // A column sorted earlier stays in force for the new list. No layout signals are needed, since
    // the views reread everything after the reset.
    if (m_nSortColumn >= 0)
        std::stable_sort(m_rows.begin(), m_rows.end(), [this](uint32_t a, uint32_t b) { return Before(a, b); });
    endResetModel();
}

void CLibrarySearchModel::Append(std::vector<CLibraryHit> hits)
{
    // With no hits the last row below would be first - 1, which beginInsertRows does not accept.
    if (hits.empty())
        return;
    const int first = int(m_hits.size());
    // The last row is inclusive: with 3 hits held and 2 added, rows 3 to 4 are announced.
    beginInsertRows(QModelIndex(), first, first + int(hits.size()) - 1);
    m_hits.insert(m_hits.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    for (size_t i = size_t(first); i < m_hits.size(); ++i)
        m_rows.push_back(uint32_t(i));
    endInsertRows();
    // This waits for endInsertRows because a layout change must not be nested in an insertion. The
    // new hits have the highest indexes and stand last, so a stable sort alone keeps ties in the
    // search's order.
    if (m_nSortColumn >= 0)
        SortRows(false);
}

const CLibraryHit* CLibrarySearchModel::HitAt(int row) const
{
    // The row is translated through m_rows, never used on m_hits directly. The pointer holds until
    // the next Reset or Append, which may move the hits.
    return row >= 0 && size_t(row) < m_rows.size() ? &m_hits[m_rows[size_t(row)]] : nullptr;
}

const CLibraryCatalog* CLibrarySearchModel::CatalogOf(const CLibraryHit& hit) const
{
    const auto it = m_catalogs.find(hit.m_catalogId);
    return it == m_catalogs.end() ? nullptr : &it->second;
}

const CLibraryCatalog* CLibrarySearchModel::CatalogAt(int row) const
{
    const CLibraryHit* hit = HitAt(row);
    return hit ? CatalogOf(*hit) : nullptr;
}

int CLibrarySearchModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int CLibrarySearchModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COL_COUNT; }

QVariant CLibrarySearchModel::data(const QModelIndex& index, int role) const
{
    const CLibraryHit* hit = HitAt(index.row());
    if (!hit)
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == COL_SIZE)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (Column(index.column())) {
    case COL_LABEL: {
        const CLibraryCatalog* c = CatalogOf(*hit);
        return c ? QString::fromStdU16String(c->m_strLabel) : QString();
    }
    case COL_PATH: {
        // A name may hold bytes that are not text (kept as lone surrogates); show U+FFFD.
        std::u16string text = hit->m_strPath;
        // The replacement works on a copy; the hit keeps its exact path for opening it.
        ReplaceLoneSurrogates(text);
        return QString::fromStdU16String(text);
    }
    case COL_SIZE:
        // In bytes, grouped: copies of one file are told apart by the last digits too.
        return hit->m_bFolder ? QString() : QLocale().toString(qulonglong(hit->m_size));
    case COL_DATE:
        return QString::fromStdU16String(FormatFileDate(FILETIME::FromValue(hit->m_writeTime)));
    case COL_COUNT:
        break;
    }
    return {};
}

QVariant CLibrarySearchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case COL_LABEL:
        return QStringLiteral("ラベル");
    case COL_PATH:
        return QStringLiteral("検索結果");
    case COL_SIZE:
        return QStringLiteral("サイズ");
    case COL_DATE:
        return QStringLiteral("更新日時");
    case COL_COUNT:
        break;
    }
    return {};
}

bool CLibrarySearchModel::Before(uint32_t a, uint32_t b) const
{
    const CLibraryHit& x = m_hits[a];
    const CLibraryHit& y = m_hits[b];
    auto less = [this](const CLibraryHit& p, const CLibraryHit& q) {
        switch (Column(m_nSortColumn)) {
        case COL_LABEL: {
            // A hit whose catalog is unknown sorts as if its label were empty.
            const CLibraryCatalog* c = CatalogOf(p);
            const CLibraryCatalog* d = CatalogOf(q);
            return QString::localeAwareCompare(c ? QString::fromStdU16String(c->m_strLabel) : QString(),
                                               d ? QString::fromStdU16String(d->m_strLabel) : QString()) < 0;
        }
        case COL_PATH:
            // Paths compare by UTF-16 code unit, not by the locale's rules as labels do.
            return p.m_strPath < q.m_strPath;
        case COL_SIZE:
            // Folders (no size) before every file.
            return std::pair(!p.m_bFolder, p.m_size) < std::pair(!q.m_bFolder, q.m_size);
        case COL_DATE:
            return p.m_writeTime < q.m_writeTime;
        case COL_COUNT:
            break;
        }
        return false;
    };
    // Descending swaps the arguments. Negating the result would make equal hits come before each
    // other, which std::stable_sort does not allow.
    return m_sortOrder == Qt::AscendingOrder ? less(x, y) : less(y, x);
}

void CLibrarySearchModel::SortRows(bool fromSearchOrder)
{
    // This signal comes before the list of persistent indexes is read, because views and selection
    // models may create more of them in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (the current row, the selection) follow their hits.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> hits;
    hits.reserve(size_t(before.size()));
    // Rows are about to change their meaning, so each index is remembered by its hit.
    for (const QModelIndex& index : before)
        hits.push_back(m_rows[size_t(index.row())]);
    if (fromSearchOrder)
        std::sort(m_rows.begin(), m_rows.end());  // so that ties keep the search's order
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](uint32_t a, uint32_t b) { return Before(a, b); });
    // rowOf is the inverse of m_rows: for m_rows {2, 0, 1} it becomes {1, 2, 0}, so hit 2 is found
    // in row 0.
    std::vector<uint32_t> rowOf(m_rows.size());
    for (size_t row = 0; row < m_rows.size(); ++row)
        rowOf[m_rows[row]] = uint32_t(row);
    QModelIndexList after;
    after.reserve(before.size());
    // after must match before entry by entry, as changePersistentIndexList pairs them by position.
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(index(int(rowOf[hits[size_t(i)]]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CLibrarySearchModel::sort(int column, Qt::SortOrder order)
{
    // A view without a sorted header passes -1; the rows then stay as they are.
    if (column < 0 || column >= COL_COUNT)
        return;
    m_nSortColumn = column;
    m_sortOrder = order;
    // An earlier sort by another column may have shuffled the rows, so they first go back to the
    // search's order.
    SortRows(true);
}
