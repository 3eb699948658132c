#pragma once
// The changed folders of a comparison as an item model: the top folder as the single
// top-level item, below it only folders that hold a difference somewhere, each labelled
// with its name and the counts of its subtree ("+3 -1 ~2 >1", zeros left out).
// internalPointer is the CDiffFolder; the model does not own the tree, which must outlive
// it (the comparison window owns both).

#include <QAbstractItemModel>

struct CDiffFolder;

class CCompareTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    CCompareTreeModel(const CDiffFolder& root, QObject* parent = nullptr);

    const CDiffFolder* FolderAt(const QModelIndex& index) const;
    // The label of an item as shown.
    static QString Label(const CDiffFolder& folder);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const CDiffFolder& m_root;
};
