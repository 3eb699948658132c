// The three item models under QAbstractItemModelTester (fatal on any fault), through the
// changes the views put them through, and the texts they show.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "FolderTreeModel.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "SearchResultModel.h"
#include "SearchResultView.h"
#include "TestCatalog.h"

#include <QAbstractItemModelTester>

namespace {
using Mode = QAbstractItemModelTester::FailureReportingMode;

// Every display text of model, depth first.
QStringList AllTexts(const QAbstractItemModel& model, const QModelIndex& parent = {})
{
    // The columns of a row come first, then everything below its first column, then the next row.
    // A row without children ends the recursion, since its rowCount is 0. So Old, a subfolder of
    // Docs, is listed between Docs and Music.
    QStringList texts;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        for (int c = 0; c < model.columnCount(parent); ++c)
            texts << model.index(r, c, parent).data().toString();
        texts << AllTexts(model, model.index(r, 0, parent));
    }
    return texts;
}
}  // namespace

class ModelTest : public CViewerTest {};

TEST_F(ModelTest, EveryModelPassesTheTesterThroughLoadsSelectionsAndSearches)
{
    // The testers are attached before the first load, so they follow the changes of both loads,
    // the selection and the search. Fatal ends the whole program at the first broken rule instead
    // of failing one check.
    QAbstractItemModelTester tree(Frame().LeftView()->model(), Mode::Fatal);
    QAbstractItemModelTester files(Frame().ListView()->model(), Mode::Fatal);
    QAbstractItemModelTester hits(Frame().SearchView()->model(), Mode::Fatal);

    Load(ExampleCatalog());
    EXPECT_EQ(AllTexts(*Frame().LeftView()->model()), (QStringList{"example.qdx", "Docs", "Old", "Music"}));
    SelectFolder({"Docs"});
    // b.doc, c.doc and C.DOC. The file in Old is not among them.
    EXPECT_EQ(Frame().ListView()->model()->rowCount(), 3);
    Route(ID_COUNTS_WITHOUT_SUBFOLDERS);
    // The search runs directly on the document, so the test itself sends the hint that it is done
    // before it counts the rows. Old and C.DOC have only a capital O and are no hits.
    Doc().RunSearch(u"o", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, std::atomic<bool>(false));
    Doc().UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
    EXPECT_EQ(Frame().SearchView()->model()->rowCount(), 4);  // Docs, b.doc, c.doc, d.doc: the match keeps case
    Load(ExampleCatalog());                                   // a second load drops every row first
    // Neither the hits nor the rows of the selected folder outlast a load.
    EXPECT_EQ(Frame().SearchView()->model()->rowCount(), 0);
    EXPECT_EQ(Frame().ListView()->model()->rowCount(), 0);
}

TEST_F(ModelTest, ListTextsSizesDatesAndAlignment)
{
    Load(ExampleCatalog());
    // The empty path stands for the top folder, which holds a.txt alone.
    SelectFolder({});
    const QAbstractItemModel& files = *Frame().ListView()->model();
    ASSERT_EQ(files.rowCount(), 1);
    EXPECT_EQ(files.index(0, 0).data().toString(), "a.txt");
    EXPECT_EQ(files.index(0, 1).data().toString(), "2024/03/05 09:07");  // TZ=UTC in the tests
    EXPECT_EQ(files.index(0, 2).data().toString(), "1k");
    EXPECT_EQ(files.headerData(0, Qt::Horizontal).toString(), "名前");
    EXPECT_EQ(files.headerData(1, Qt::Horizontal).toString(), "更新日時");
    EXPECT_EQ(files.headerData(2, Qt::Horizontal).toString(), "サイズ");
    // The role's value is a set of flags that may hold a vertical part too, so a single bit is
    // tested instead of the whole value.
    EXPECT_TRUE(files.index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(files.index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
}

TEST_F(ModelTest, TreeModelFindsTheRowOfAFolderAmongManySiblings)
{
    CTestCatalog c;
    // Only 26 different names for 2000 folders: number 1999 is "fX" (1999 % 26 = 23), a name it
    // shares with 76 others. A lookup by name would give the wrong row; it has to go by the folder
    // itself.
    for (int i = 0; i < 2000; ++i)
        c.AddFolder(c.Root(), u"f" + std::u16string(1, char16_t(u'A' + i % 26)));
    const std::string path = m_dir / "wide.qdx";
    c.Store(path);
    Load(path);
    CFolderTreeModel& model = *Frame().LeftView()->Model();
    QAbstractItemModelTester tester(&model, Mode::Fatal);
    CFolderInfo* root = Doc().m_pRootFolder.get();
    // Found without the index having been made first.
    CFolderInfo* last = root->m_subFolders[1999].get();
    const QModelIndex index = model.IndexOf(last);
    EXPECT_EQ(index.row(), 1999);
    // The top folder is itself row 0 of the tree, so its subfolders are children of index(0, 0).
    // The next check goes the other way, from a row in the middle to its folder.
    EXPECT_EQ(model.parent(index), model.index(0, 0));
    EXPECT_EQ(model.FolderAt(model.index(1234, 0, model.index(0, 0))), root->m_subFolders[1234].get());
}
