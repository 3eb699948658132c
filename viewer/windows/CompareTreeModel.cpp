/*
 * Presents a tree of changed folders to a Qt view without copying it. An index carries the
 * folder's address, so FolderAt, parent and data need no lookup, but the folders must not move or
 * go while a view holds indexes. Going down uses the children of a folder, going up its parent
 * pointer and stored row.
 */
#include "CompareTreeModel.h"

#include "DiffFolders.h"
#include "EntryIcons.h"

CCompareTreeModel::CCompareTreeModel(const CDiffFolder& root, QObject* parent)
    : QAbstractItemModel(parent), m_root(root)
{}

const CDiffFolder* CCompareTreeModel::FolderAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<const CDiffFolder*>(index.internalPointer()) : nullptr;
}

QString CCompareTreeModel::Label(const CDiffFolder& folder)
{
    // A folder without a parent is the top one and is shown as "\". With 3 added, 2 changed and
    // the rest zero, a folder "src" reads "src  (+3 ~2)"; with all counts zero the brackets are
    // left out.
    QString label = folder.parent ? QString::fromStdU16String(folder.name) : QStringLiteral("\\");
    QStringList counts;
    const struct {
        int64_t n;
        char symbol;
    } parts[] = {
        {folder.added, '+'}, {folder.removed, '-'}, {folder.changed, '~'}, {folder.moved, '>'}, {folder.content, '!'}};
    for (const auto& p : parts)
        if (p.n != 0)
            counts << QLatin1Char(p.symbol) + QString::number(p.n);
    if (!counts.isEmpty())
        label += QStringLiteral("  (") + counts.join(QLatin1Char(' ')) + QLatin1Char(')');
    return label;
}

QModelIndex CCompareTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // Qt's invisible root has the top folder as its one child, so any row but 0 is refused here.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, const_cast<CDiffFolder*>(&m_root)) : QModelIndex();
    const CDiffFolder* folder = FolderAt(parent);
    if (size_t(row) >= folder->children.size())
        return {};
    return createIndex(row, 0, folder->children[size_t(row)].get());
}

QModelIndex CCompareTreeModel::parent(const QModelIndex& child) const
{
    const CDiffFolder* folder = FolderAt(child);
    if (!folder || !folder->parent)
        return {};
    // The parent's index needs the row of the parent among its own siblings, not the child's. The
    // top folder has no siblings and takes row 0, matching what index() gives for it; otherwise
    // views would see two different indexes for one item.
    const CDiffFolder* up = folder->parent;
    return createIndex(up->parent ? up->row : 0, 0, const_cast<CDiffFolder*>(up));
}

int CCompareTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0)
        return 0;
    return int(FolderAt(parent)->children.size());
}

int CCompareTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant CCompareTreeModel::data(const QModelIndex& index, int role) const
{
    const CDiffFolder* folder = FolderAt(index);
    if (!folder)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Label(*folder);
    case Qt::DecorationRole:
        return FolderIcon();
    case Qt::ToolTipRole: {
        QString tip = QStringLiteral("追加 %1、削除 %2、変更 %3、移動 %4")
                          .arg(folder->added)
                          .arg(folder->removed)
                          .arg(folder->changed)
                          .arg(folder->moved);
        if (folder->content != 0)
            tip += QStringLiteral("、内容 %1").arg(folder->content);
        return tip;
    }
    default:
        return {};
    }
}
