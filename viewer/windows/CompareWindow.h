#pragma once
// The window of a comparison: which catalog is the old side and which the new one, with
// when each was saved and which is the open one, and the counts; the tree of changed
// folders at the left, the differences of the selected folder at the right, and the
// commands ジャンプ (show the entry in the main window), 入れ替え (compare again with the
// sides swapped), the exports of the whole difference list (ANSI, UTF-16 LE) and 閉じる.
//
// Owns the difference list and everything shown from it; it holds no pointer into the
// document's tree, so it stays valid whatever the document does (a jump goes by path).
// A top-level window of its own, user-interface thread only.

#include "DiffEntry.h"
#include "ListExport.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CDiffFolder;
class CCompareListModel;
class QPushButton;
class CCompareTreeModel;
class IViewerPrompts;
class QLabel;
class QTreeView;

// The two sides as the window names them.
struct CCompareSides {
    QString m_strOldName;  // the catalog's name as the main window's title shows it
    QString m_strNewName;
    QString m_strOldTime;  // when it was saved, as shown ("2024/03/05 09:07"); empty: not known
    QString m_strNewTime;
    bool m_bOpenIsNew = true;  // the open catalog is the new side
    // The old side was saved no later than the new one (false after a swap against the
    // times): only then are the sides called 古い方 and 新しい方.
    bool m_bInTimeOrder = true;
};

class CCompareWindow : public QWidget {
    Q_OBJECT
public:
    // jump: shows the entry at a path in the main window; false when the open catalog has
    // no such path. swap: 入れ替え, compares again with the sides swapped (greyed when null).
    CCompareWindow(std::vector<CDiffEntry> entries, CCompareSides sides, IViewerPrompts& prompts,
                   std::function<bool(const std::u16string&)> jump, std::function<void()> swap = {},
                   QWidget* parent = nullptr);
    ~CCompareWindow() override;

    // Jumps to the entry of a list row: to the entry itself, or, when the open catalog
    // lacks it (a removed entry), to the nearest folder above it that it has.
    void JumpToRow(const QModelIndex& listIndex);
    // Asks for a file and exports the whole difference list to it; the result is shown.
    void ExportList(ExportEncoding encoding);
    // The compared catalogs' paths: an export never replaces either of them.
    void SetCatalogPaths(std::vector<std::string> paths) { m_catalogPaths = std::move(paths); }

    const std::vector<CDiffEntry>& Entries() const { return m_entries; }
    QTreeView* FolderView() const { return m_pTreeView; }
    QTreeView* ListView() const { return m_pListView; }
    CCompareTreeModel* FolderModel() const { return m_pTreeModel; }
    CCompareListModel* ListModel() const { return m_pListModel; }
    QString SummaryText() const;
    const CCompareSides& Sides() const { return m_sides; }
    // The line above the counts: both sides, their times, which is open.
    QString HeaderText() const;
    QPushButton* SwapButton() const { return m_pSwap; }

private:
    void JumpToPath(std::u16string path);

    std::vector<CDiffEntry> m_entries;
    CCompareSides m_sides;
    std::vector<std::string> m_catalogPaths;
    std::unique_ptr<CDiffFolder> m_pFolders;
    IViewerPrompts& m_prompts;
    std::function<bool(const std::u16string&)> m_jump;
    CCompareTreeModel* m_pTreeModel;
    CCompareListModel* m_pListModel;
    QTreeView* m_pTreeView;
    QTreeView* m_pListView;
    QLabel* m_pSummary;
    QPushButton* m_pSwap;
};
