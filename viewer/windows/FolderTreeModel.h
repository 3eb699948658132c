#pragma once
// The folder tree as an item model: one item per folder, the root folder as the single
// top-level item, children in m_subFolders order. internalPointer is the folder record;
// nothing is copied, so a tree of any size shows at once.
//
// The records belong to the document. The model holds no pointer into a tree unless
// SetRoot gave it one; Clear must be called before that tree goes (a new load).

#include "FolderLabel.h"

#include <QAbstractItemModel>

#include <string>
#include <unordered_map>

class CFolderInfo;

class CFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CFolderTreeModel(QObject* parent = nullptr);

    // Shows root (not owned) with labels in mode; the top item's label starts with
    // fileName. A reset: no item is selected or expanded afterwards.
    void SetRoot(CFolderInfo* root, std::u16string fileName, CountDisplayMode mode);
    // Relabels every item in mode. Not a reset: the items stay, and with them what the
    // view has expanded and selected.
    void SetCountMode(CountDisplayMode mode);
    CountDisplayMode CountMode() const { return m_nMode; }
    // Drops every item and every pointer into the tree.
    void Clear();

    CFolderInfo* Root() const { return m_pRoot; }
    CFolderInfo* FolderAt(const QModelIndex& index) const;
    // The item of folder, which must belong to the shown tree; invalid for null.
    QModelIndex IndexOf(CFolderInfo* folder) const;
    // The label of an item as shown.
    QString Label(const CFolderInfo& folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    int RowOf(CFolderInfo* folder) const;

    CFolderInfo* m_pRoot = nullptr;
    std::u16string m_strFileName;
    CountDisplayMode m_nMode = CountDisplayMode::off;
    // Row of a folder among its parent's children, learnt when its index was first made:
    // a folder does not know its own position, and a scan of a long sibling list on every
    // parent() call would make painting slow.
    mutable std::unordered_map<const CFolderInfo*, int> m_rows;
};
