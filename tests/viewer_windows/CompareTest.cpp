// カタログと比較...: the open catalog against one picked through the prompts, the window's
// folder tree and list, the jump into the main window, the export, and a damaged pick.
#include "CommandIds.h"
#include "CompareCommand.h"
#include "CompareListModel.h"
#include "CompareTreeModel.h"
#include "CompareWindow.h"
#include "DiffKindLook.h"
#include "FolderInfo.h"
#include "QuorrinDoc.h"
#include "TestTree.h"
#include "SyntheticTree.h"
#include "ViewerFixture.h"

#include <QAbstractItemModelTester>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <unistd.h>

namespace {
using testtree::CTestTree;

class CompareTest : public CViewerTest {
protected:
    // The compared pair, the new one (the open one) with 写真\e.jpg added.
    void StorePair() { testtree::StoreComparedPair(m_old, m_new, u"e.jpg"); }

    // Runs the command with the picker answering path; the window, or null.
    CCompareWindow* RunCompare(const std::string& path)
    {
        m_prompts.m_strOpenAnswer = QString::fromStdString(path);
        EXPECT_TRUE(Route(ID_FILE_COMPARE));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pApp->Compare().IsRunning(); }, 20000));
        QTest::qWait(10);  // the queued hand-over
        return m_pApp->Compare().Window();
    }

    static QStringList Rows(const QAbstractItemModel& model, const QModelIndex& parent, int column)
    {
        QStringList rows;
        for (int r = 0; r < model.rowCount(parent); ++r)
            rows << model.index(r, column, parent).data().toString();
        return rows;
    }

    std::string m_old = m_dir / "old.qdx", m_new = m_dir / "new.qdx";
};

TEST_F(CompareTest, ShowsChangedFoldersListsAndJumps)
{
    StorePair();
    EXPECT_FALSE(Enabled(ID_FILE_COMPARE));  // nothing open yet
    Load(m_new);
    ASSERT_TRUE(Enabled(ID_FILE_COMPARE));
    CCompareWindow* window = RunCompare(m_old);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m_prompts.m_nOpenPicks, 1);
    EXPECT_TRUE(m_prompts.m_messages.empty());
    QAbstractItemModelTester treeTester(window->FolderModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester listTester(window->ListModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The tree: the top folder with the counts of everything, then only folders holding a
    // difference (Old's file moved away: Old itself is a removal in the top folder).
    CCompareTreeModel& tree = *window->FolderModel();
    const QModelIndex top = tree.index(0, 0);
    EXPECT_EQ(top.data().toString(), QStringLiteral("\\  (+3 -2 ~1 >1)"));
    EXPECT_EQ(Rows(tree, top, 0),
              (QStringList{QStringLiteral("Docs  (-1)"), QStringLiteral("New  (>1)"), QStringLiteral("写真  (+1)")}));
    EXPECT_EQ(window->SummaryText(), QStringLiteral("追加 3 (5 バイト)、削除 2 (2,000 バイト)、変更 1、移動 1"));

    // The list of the selected folder: kind, name, sizes; colour and icon by kind.
    CCompareListModel& list = *window->ListModel();
    EXPECT_EQ(list.Folder(), tree.FolderAt(top));
    EXPECT_EQ(Rows(list, {}, CCompareListModel::KIND), (QStringList{QStringLiteral("追加"), QStringLiteral("削除"),
                                                                    QStringLiteral("変更"), QStringLiteral("追加")}));
    EXPECT_EQ(Rows(list, {}, CCompareListModel::NAME), (QStringList{QStringLiteral("New"), QStringLiteral("Old"),
                                                                    QStringLiteral("a.txt"), QStringLiteral("写真")}));
    const QModelIndex changed = list.index(2, CCompareListModel::OLD_SIZE);
    EXPECT_EQ(changed.data().toString(), QStringLiteral("10"));
    EXPECT_EQ(list.index(2, CCompareListModel::NEW_SIZE).data().toString(), QStringLiteral("12"));
    EXPECT_EQ(changed.data(Qt::ForegroundRole).value<QColor>(), DiffKindColor(DiffKind::changed));
    EXPECT_NE(list.index(1, 0).data(Qt::ForegroundRole).value<QColor>(), DiffKindColor(DiffKind::changed));
    EXPECT_FALSE(list.index(0, CCompareListModel::KIND).data(Qt::DecorationRole).value<QIcon>().isNull());

    // Selecting New lists the moved file with where it came from; a jump shows it.
    window->FolderView()->setCurrentIndex(tree.index(1, 0, top));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.index(0, CCompareListModel::KIND).data().toString(), QStringLiteral("移動"));
    EXPECT_EQ(list.index(0, CCompareListModel::MOVED_FROM).data().toString(), QStringLiteral("\\Old\\d.doc"));
    window->JumpToRow(list.index(0, 0));
    ASSERT_NE(Doc().m_pCurrentFolder, nullptr);
    EXPECT_EQ(Doc().m_pCurrentFolder->m_findData.cFileName(), u"New");

    // A removed file is not in the open catalog: the jump goes to its folder.
    window->FolderView()->setCurrentIndex(tree.index(0, 0, top));
    ASSERT_EQ(Rows(list, {}, CCompareListModel::NAME), QStringList{QStringLiteral("c.doc")});
    window->JumpToRow(list.index(0, 0));
    EXPECT_EQ(Doc().m_pCurrentFolder->m_findData.cFileName(), u"Docs");
    EXPECT_TRUE(m_prompts.m_messages.empty());

    // The export of the whole list, in UTF-16 LE.
    m_prompts.m_strSaveAnswer = QString::fromStdString(m_dir / "diff.txt");
    window->ExportList(ExportEncoding::utf16le);
    ASSERT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("エクスポートしました")});
    const std::string bytes = ReadFileBytes(m_dir / "diff.txt");
    ASSERT_GE(bytes.size(), 2u);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), qsizetype((bytes.size() - 2) / 2));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 7);
    EXPECT_TRUE(text.startsWith(QStringLiteral("-\t\\Docs\\c.doc\t2000\t\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(">\t\\New\\d.doc\t3000\t3000\t"))) << text.toStdString();

    // Another open closes the window: its jumps would go into the other catalog.
    Load(m_old);
    EXPECT_EQ(m_pApp->Compare().Window(), nullptr);
}

// The export never replaces either compared catalog, by its own name or through a link.
TEST_F(CompareTest, TheExportNeverReplacesAComparedCatalog)
{
    StorePair();
    Load(m_new);
    CCompareWindow* window = RunCompare(m_old);
    ASSERT_NE(window, nullptr);
    const std::string oldBytes = ReadFileBytes(m_old), newBytes = ReadFileBytes(m_new);
    const std::string link = m_dir / "link.qdx";
    ASSERT_EQ(::symlink(m_old.c_str(), link.c_str()), 0);
    QStringList expected;
    for (const std::string& path : {m_old, m_new, link}) {
        m_prompts.m_strSaveAnswer = QString::fromStdString(path);
        window->ExportList(ExportEncoding::ansi);
        expected << QString::fromStdString("出力先が読み込むカタログと同じファイルです: " + path);
    }
    EXPECT_EQ(m_prompts.Texts(), expected);
    EXPECT_EQ(ReadFileBytes(m_old), oldBytes);
    EXPECT_EQ(ReadFileBytes(m_new), newBytes);
}

// A damaged catalog is refused with the reader's message and shows no window; the same
// catalog twice shows a window that says there is no difference.
TEST_F(CompareTest, DamagedPickIsReportedSameCatalogHasNoDifference)
{
    StorePair();
    const std::string bytes = ReadFileBytes(m_old);
    WriteFileBytes(m_dir / "cut.qdx", bytes.substr(0, bytes.size() - 5));
    Load(m_new);
    EXPECT_EQ(RunCompare(m_dir / "cut.qdx"), nullptr);
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(m_prompts.m_messages[0].m_strText,
              QStringLiteral(
                  "cut.qdx と比較できませんでした。\n予期しないファイル形式です。\n%1: 途中で切れています (%2 バイト)")
                  .arg(QString::fromStdString(m_dir / "cut.qdx"))
                  .arg(bytes.size() - 5));
    EXPECT_FALSE(m_pApp->IsBusy());

    CCompareWindow* same = RunCompare(m_new);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->SummaryText(), QStringLiteral("違いはありません"));
    EXPECT_EQ(same->FolderModel()->index(0, 0).data().toString(), QStringLiteral("\\"));
    EXPECT_EQ(same->ListModel()->rowCount(), 0);
}

// キャンセル in the progress dialog ends the job with no window and no message; closing the
// main window while a comparison runs stops it before the tree it reads goes.
TEST_F(CompareTest, CancelAndCloseStopTheJob)
{
    CTreeShape shape;
    shape.m_entries = 300000;
    WriteSyntheticCatalog(m_new, shape);
    shape.m_seed = 2;
    WriteSyntheticCatalog(m_old, shape);
    Load(m_new);
    m_prompts.m_strOpenAnswer = QString::fromStdString(m_old);
    ASSERT_TRUE(Route(ID_FILE_COMPARE));
    ASSERT_NE(m_pApp->Compare().ProgressDialog(), nullptr);
    EXPECT_TRUE(m_pApp->IsBusy());
    EXPECT_FALSE(Enabled(ID_FILE_COMPARE));
    QPushButton* cancel = m_pApp->Compare().ProgressDialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル"));
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pApp->Compare().IsRunning(); }, 20000));
    EXPECT_EQ(m_pApp->Compare().Window(), nullptr);
    EXPECT_TRUE(m_prompts.m_messages.empty());
    EXPECT_FALSE(m_pApp->IsBusy());

    ASSERT_TRUE(Route(ID_FILE_COMPARE));
    EXPECT_TRUE(m_pApp->Compare().IsRunning());
    Stop();  // closes the main window and destroys the application meanwhile
}
}  // namespace
