/*
 * Answers a view's questions straight from the folder records: index() goes down through
 * m_subFolders and parent() goes up through m_parent. Going up needs a row number that the record
 * lacks, so index() notes the rows it hands out in m_rows, and RowOf scans the siblings only for a
 * folder not noted yet. Noted rows stay right only while the sibling lists keep their order;
 * SetRoot forgets them together with the old tree.
 */
#include "FolderTreeModel.h"

#include "EntryIcons.h"
#include "FolderInfo.h"

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void CFolderTreeModel::SetRoot(CFolderInfo* root, std::u16string fileName, CountDisplayMode mode)
{
    beginResetModel();
    m_pRoot = root;
    m_strFileName = std::move(fileName);
    m_nMode = mode;
    // The keys are addresses in the old tree. A record of the next tree could get the same address
    // and would then be given a stale row.
    m_rows.clear();
    endResetModel();
}

void CFolderTreeModel::SetCountMode(CountDisplayMode mode)
{
    if (mode == m_nMode)
        return;
    // A layout change makes the view ask for every label, and for its width, again; the
    // indexes do not move, so no persistent index needs changing.
    emit layoutAboutToBeChanged();
    m_nMode = mode;
    emit layoutChanged();
}

void CFolderTreeModel::Clear() { SetRoot(nullptr, {}, m_nMode); }

CFolderInfo* CFolderTreeModel::FolderAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CFolderInfo*>(index.internalPointer()) : nullptr;
}

int CFolderTreeModel::RowOf(CFolderInfo* folder) const
{
    if (!folder->m_parent)
        return 0;
    const auto it = m_rows.find(folder);
    if (it != m_rows.end())
        return it->second;
    const auto& siblings = folder->m_parent->m_subFolders;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == folder) {
            m_rows.emplace(folder, int(i));
            return int(i);
        }
    }
    // The parent's list does not contain the folder; IndexOf turns this into an invalid index.
    return -1;
}

QModelIndex CFolderTreeModel::IndexOf(CFolderInfo* folder) const
{
    if (!folder || !m_pRoot)
        return {};
    const int row = RowOf(folder);
    return row < 0 ? QModelIndex() : createIndex(row, 0, folder);
}

QString CFolderTreeModel::Label(const CFolderInfo& folder) const
{
    std::u16string label = MakeFolderLabel(folder, m_nMode);
    if (&folder == m_pRoot)
        label.insert(0, m_strFileName);
    return QString::fromStdU16String(label);
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!m_pRoot || column != 0 || row < 0)
        return {};
    // The invalid parent stands above the top item, so it has one child, the root at row 0.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, m_pRoot) : QModelIndex();
    CFolderInfo* folder = FolderAt(parent);
    if (size_t(row) >= folder->m_subFolders.size())
        return {};
    CFolderInfo* child = folder->m_subFolders[size_t(row)].get();
    // An entry already there is left as it is, so asking for the same index again costs one
    // lookup.
    m_rows.try_emplace(child, row);
    return createIndex(row, 0, child);
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const
{
    CFolderInfo* folder = FolderAt(child);
    if (!folder || !folder->m_parent)
        return {};
    return IndexOf(folder->m_parent);
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!m_pRoot)
        return 0;
    if (!parent.isValid())
        return 1;
    // By Qt's convention only items in column 0 have children.
    if (parent.column() != 0)
        return 0;
    return int(FolderAt(parent)->m_subFolders.size());
}

int CFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool CFolderTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const
{
    CFolderInfo* folder = FolderAt(index);
    if (folder && role == Qt::DecorationRole)
        return FolderIcon();
    if (!folder || role != Qt::DisplayRole)
        return {};
    return Label(*folder);
}
