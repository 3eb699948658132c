/*
 * Turns a finished duplicates search into the two-level tree a Qt view asks for cell by cell. Two
 * tables carry the order of the groups, one leading from a top row to its group and one back, and
 * both are rebuilt together whenever the result or the sorting changes. A question from the view
 * comes with an index; GroupAt or MemberAt turns it into a position in the result, and the text is
 * made from there on the spot. Sorting moves the groups alone: a member is found through its
 * group, so nothing about it has to be rearranged.
 */
#include "DuplicatesModel.h"

#include "DuplicateScope.h"
#include "FileListText.h"
#include "NameCodec.h"

#include <algorithm>
#include <numeric>

namespace {
// A member row's internal id: its group + 1; a top row's is 0.
constexpr quintptr TOP = 0;

QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }
}  // namespace

CDuplicatesModel::CDuplicatesModel(QObject* parent) : QAbstractItemModel(parent) {}

// Both parts are replaced inside one model reset, because a member's catalog is a position in
// exactly this list of catalogs. A column sorted earlier stays in force, so a new result appears
// already ordered by it.
void CDuplicatesModel::Reset(CDuplicateResult result, std::vector<CKeyCatalog> catalogs)
{
    beginResetModel();
    m_result = std::move(result);
    m_catalogs = std::move(catalogs);
    m_rows.resize(m_result.m_groups.size());
    // Starting from 0, 1, 2... lets the stable sort leave groups with equal keys in the result's
    // order.
    std::iota(m_rows.begin(), m_rows.end(), 0u);
    if (m_nSortColumn >= 0)
        std::stable_sort(m_rows.begin(), m_rows.end(), [this](uint32_t a, uint32_t b) { return Before(a, b); });
    m_rowOf.resize(m_rows.size());
    // The inverse of m_rows: with m_rows = {2, 0, 1}, group 2 stands at row 0 and m_rowOf becomes
    // {1, 2, 0}.
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rowOf[m_rows[row]] = uint32_t(row);
    endResetModel();
}

// A member row or an index of another model gives -1, so this also tells the two levels apart. The
// row is looked up in m_rows, so the index must belong to the order in force now.
int CDuplicatesModel::GroupAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != TOP)
        return -1;
    return size_t(index.row()) < m_rows.size() ? int(m_rows[size_t(index.row())]) : -1;
}

int64_t CDuplicatesModel::MemberAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() == TOP)
        return -1;
    // A group's members lie side by side in the result: with m_firstMember 10 and m_members 3, row
    // 2 is member 12 and row 3 gives -1.
    const CDuplicateGroup& group = m_result.m_groups[index.internalId() - 1];
    return uint32_t(index.row()) < group.m_members ? int64_t(group.m_firstMember) + index.row() : -1;
}

QModelIndex CDuplicatesModel::GroupIndex(size_t group) const
{
    return group < m_rowOf.size() ? createIndex(int(m_rowOf[group]), 0, TOP) : QModelIndex();
}

void CDuplicatesModel::ForEachExportLine(const std::function<void(const std::u16string&)>& sink) const
{
    std::u16string line;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        const CDuplicateGroup& group = m_result.m_groups[m_rows[row]];
        // What the group's lines have in common is put together once. The size goes out as plain
        // digits, not through Grouped as in the view.
        const std::u16string head = QStringLiteral("%1\t%2\t%3\t")
                                        .arg(row + 1)
                                        .arg(Text(MatchKindText(group.m_kind)))
                                        .arg(group.m_size)
                                        .toStdU16String();
        for (uint32_t i = 0; i < group.m_members; ++i) {
            const size_t member = size_t(group.m_firstMember) + i;
            const uint32_t catalog = m_result.MemberCatalog(member);
            line = head;
            // With a catalog index out of range the label stays empty, but its tab still follows,
            // so the path is always the fifth field.
            if (catalog < m_catalogs.size())
                line += m_catalogs[catalog].m_strLabel;
            line += u'\t';
            // The path reaches the sink as stored, lone surrogates included; they are replaced
            // only in the texts for the view.
            line += m_result.MemberPath(member);
            line += u'\t';
            line += FormatFileDate(FILETIME::FromValue(m_result.MemberWriteTime(member)));
            sink(line);
        }
    }
}

QModelIndex CDuplicatesModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= COL_END)
        return {};
    if (!parent.isValid())
        return size_t(row) < m_rows.size() ? createIndex(row, column, TOP) : QModelIndex();
    // A member row as parent gives -1 here, which ends the tree at two levels.
    const int group = GroupAt(parent);
    if (group < 0 || uint32_t(row) >= m_result.m_groups[size_t(group)].m_members)
        return {};
    // Members of group 4 carry the id 5; the shift by one keeps those of group 0 apart from TOP.
    return createIndex(row, column, quintptr(group) + 1);
}

QModelIndex CDuplicatesModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == TOP)
        return {};
    // The id names the group and not its row, so a member finds its parent at the right place
    // after any sort.
    return GroupIndex(child.internalId() - 1);
}

int CDuplicatesModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_rows.size());
    // By Qt's convention children hang on column 0 only; the other cells of a group row report
    // none.
    if (parent.column() != 0)
        return 0;
    const int group = GroupAt(parent);
    return group < 0 ? 0 : int(m_result.m_groups[size_t(group)].m_members);
}

int CDuplicatesModel::columnCount(const QModelIndex&) const { return COL_END; }

QVariant CDuplicatesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Answered before group and member are told apart, so a number column lines up on both levels.
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == COL_SIZE || index.column() == COL_COUNT || index.column() == COL_FREE ||
                            index.column() == COL_CATALOGS;
        return number ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    }
    // The tooltip repeats the cell's text, which lets a path shortened by the view be read in
    // full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (const int group = GroupAt(index); group >= 0)
        return GroupData(m_result.m_groups[size_t(group)], index.column());
    const int64_t member = MemberAt(index);
    if (member < 0)
        return {};
    // A member row shows its group's size; the size is kept per group.
    return MemberData(size_t(member), m_result.m_groups[index.internalId() - 1].m_size, index.column());
}

QVariant CDuplicatesModel::GroupData(const CDuplicateGroup& group, int column) const
{
    switch (Column(column)) {
    case COL_KIND:
        return Text(MatchKindText(group.m_kind));
    case COL_PATH: {
        // The group is known by its first member's name.
        std::u16string name(m_result.MemberName(group.m_firstMember));
        ReplaceLoneSurrogates(name);
        return QString::fromStdU16String(name);
    }
    case COL_SIZE:
        return Grouped(group.m_size);
    case COL_COUNT:
        return Grouped(group.m_members);
    case COL_FREE:
        return Grouped(group.m_bytesToFree);
    case COL_CATALOGS:
        return Grouped(group.m_catalogs);
    // The label and the date belong to members, so a group's cells there stay empty.
    default:
        break;
    }
    return {};
}

QVariant CDuplicatesModel::MemberData(size_t member, uint64_t size, int column) const
{
    switch (Column(column)) {
    case COL_LABEL: {
        const uint32_t catalog = m_result.MemberCatalog(member);
        return catalog < m_catalogs.size() ? QString::fromStdU16String(m_catalogs[catalog].m_strLabel) : QString();
    }
    case COL_PATH: {
        // A name may hold bytes that are not text (kept as lone surrogates); show U+FFFD.
        std::u16string path = m_result.MemberPath(member);
        ReplaceLoneSurrogates(path);
        return QString::fromStdU16String(path);
    }
    case COL_SIZE:
        return Grouped(size);
    case COL_DATE:
        return QString::fromStdU16String(FormatFileDate(FILETIME::FromValue(m_result.MemberWriteTime(member))));
    default:
        break;
    }
    return {};
}

QVariant CDuplicatesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (Column(section)) {
    case COL_KIND:
        return QStringLiteral("種類");
    case COL_LABEL:
        return QStringLiteral("ラベル");
    case COL_PATH:
        return QStringLiteral("名前 / パス");
    case COL_SIZE:
        return QStringLiteral("サイズ");
    case COL_DATE:
        return QStringLiteral("更新日時");
    case COL_COUNT:
        return QStringLiteral("ファイル数");
    case COL_FREE:
        return QStringLiteral("解放できる容量");
    case COL_CATALOGS:
        return QStringLiteral("カタログ数");
    case COL_END:
        break;
    }
    return {};
}

// The descending order swaps the operands instead of negating the result: equal keys then give
// false both ways, as std::stable_sort requires, and ties keep their order in either direction.
bool CDuplicatesModel::Before(uint32_t a, uint32_t b) const
{
    const CDuplicateGroup& x = m_result.m_groups[a];
    const CDuplicateGroup& y = m_result.m_groups[b];
    if (m_nSortColumn == COL_PATH) {
        // By the name the group is known by, as stored (code point order).
        const std::u16string_view p = m_result.MemberName(x.m_firstMember);
        const std::u16string_view q = m_result.MemberName(y.m_firstMember);
        return m_sortOrder == Qt::AscendingOrder ? p < q : q < p;
    }
    const auto key = [this](const CDuplicateGroup& g) -> uint64_t {
        switch (Column(m_nSortColumn)) {
        case COL_KIND:
            return uint64_t(g.m_kind);
        case COL_SIZE:
            return g.m_size;
        case COL_COUNT:
            return g.m_members;
        case COL_CATALOGS:
            return g.m_catalogs;
        default:
            return g.m_bytesToFree;
        }
    };
    return m_sortOrder == Qt::AscendingOrder ? key(x) < key(y) : key(y) < key(x);
}

void CDuplicatesModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= COL_END)
        return;
    // Sent before the persistent indexes are read, since a view may create more of them in answer
    // to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_nSortColumn = column;
    m_sortOrder = order;
    // Persistent top rows (the current row, the selection, expanded groups) follow their
    // groups; member rows name their group, so they follow by themselves.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> groups;
    groups.reserve(size_t(before.size()));
    // Must be read while m_rows still has the old order, as GroupAt goes through it. Member rows
    // give -1.
    for (const QModelIndex& index : before)
        groups.push_back(GroupAt(index));
    std::sort(m_rows.begin(), m_rows.end());  // ties keep the result's order
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](uint32_t a, uint32_t b) { return Before(a, b); });
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rowOf[m_rows[row]] = uint32_t(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int group = groups[size_t(i)];
        // If group 2 moves from row 0 to row 3, its index (0, column) becomes (3, column). The two
        // lists must match entry by entry, so member indexes are passed on unchanged.
        after.push_back(group >= 0 ? createIndex(int(m_rowOf[size_t(group)]), before[i].column(), TOP) : before[i]);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
