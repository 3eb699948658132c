// The folder tree pane: the count display relabels the tree without collapsing it, long
// labels scroll sideways, and the symbols stored for line breaks in names have a glyph.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "FolderTreeModel.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "MenuBuilder.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

class TreeViewTest : public CViewerTest {
protected:
    CLeftView* Tree() const { return Frame().LeftView(); }
    // The item at names (from the top item down), or an invalid index.
    QModelIndex Item(const QStringList& names) const
    {
        QModelIndex index = Tree()->model()->index(0, 0);
        for (const QString& name : names) {
            QModelIndex found;
            for (int r = 0; r < Tree()->model()->rowCount(index) && !found.isValid(); ++r) {
                const QModelIndex child = Tree()->model()->index(r, 0, index);
                if (child.data().toString().section(QStringLiteral(" : "), 0, 0) == name)
                    found = child;
            }
            index = found;
        }
        return index;
    }
};

TEST_F(TreeViewTest, TheCountDisplayKeepsExpandedFoldersAndTheSelection)
{
    Load(ExampleCatalog());
    const QModelIndex top = Item({}), docs = Item({"Docs"});
    Tree()->expand(top);
    Tree()->expand(docs);
    SelectFolder({"Docs", "Old"});
    CFolderInfo* old = Doc().m_pCurrentFolder;
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(Frame().ListView()->model()->rowCount(), 1);

    const struct {
        uint32_t m_nId;
        const char* m_docsLabel;
    } steps[] = {
        {ID_COUNTS_WITH_SUBFOLDERS, "Docs : 4 / 0.0MB"},
        {ID_COUNTS_WITHOUT_SUBFOLDERS, "Docs : 3 / 0.0MB"},
        {ID_COUNTS_WITHOUT_SUBFOLDERS, "Docs"},  // choosing the marked item clears it
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Route(step.m_nId));
        EXPECT_EQ(Item({"Docs"}).data().toString(), step.m_docsLabel);
        EXPECT_TRUE(Tree()->isExpanded(Item({}))) << step.m_docsLabel;
        EXPECT_TRUE(Tree()->isExpanded(Item({"Docs"}))) << step.m_docsLabel;
        EXPECT_FALSE(Tree()->isExpanded(Item({"Docs", "Old"}))) << step.m_docsLabel;
        EXPECT_EQ(Tree()->SelectedFolder(), old) << step.m_docsLabel;
        EXPECT_EQ(Tree()->currentIndex(), Item({"Docs", "Old"})) << step.m_docsLabel;
        EXPECT_EQ(Doc().m_pCurrentFolder, old) << step.m_docsLabel;
        EXPECT_EQ(Frame().ListView()->model()->rowCount(), 1) << step.m_docsLabel;
    }

    // A new catalog still starts collapsed, with nothing selected.
    Load(ExampleCatalog());
    EXPECT_FALSE(Tree()->isExpanded(Item({})));
    EXPECT_EQ(Tree()->SelectedFolder(), nullptr);
}

// A right click acts on the folder under the mouse: it is selected first, and the menu's
// commands then act on it; the menu key keeps acting on the selected folder.
TEST_F(TreeViewTest, ARightClickActsOnTheFolderUnderTheMouse)
{
    Load(ExampleCatalog());
    Tree()->expand(Item({}));
    Tree()->expand(Item({"Docs"}));
    SelectFolder({"Docs"});
    QApplication::processEvents();
    const struct {
        QStringList m_under;
        QContextMenuEvent::Reason m_reason;
        QString m_copied;  // the file list of the folder the command acted on
    } cases[] = {
        {{"Docs", "Old"}, QContextMenuEvent::Mouse, "\\Docs\\Old\\d.doc\r\n"},
        {{"Music"}, QContextMenuEvent::Mouse, ""},
        {{"Docs", "Old"}, QContextMenuEvent::Keyboard, ""},  // Music stays selected
    };
    for (const auto& c : cases) {
        const QString what = c.m_under.join('/');
        SetClipboard("before");
        QTimer::singleShot(0, Tree(), [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            if (QAction* action = MenuBuilder::FindCommand(menu, ID_TREE_FILELIST_CLIPBOARD))
                action->trigger();
            menu->close();
        });
        const QPoint at = Tree()->visualRect(Item(c.m_under)).center();
        QContextMenuEvent event(c.m_reason, at, Tree()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Tree()->viewport(), &event);
        QApplication::processEvents();
        const QStringList selected = c.m_reason == QContextMenuEvent::Mouse ? c.m_under : QStringList{"Music"};
        EXPECT_EQ(Tree()->currentIndex(), Item(selected)) << what.toStdString();
        EXPECT_EQ(Clipboard(), c.m_copied.isEmpty() ? QString() : c.m_copied) << what.toStdString();
    }
}

TEST_F(TreeViewTest, LabelsWiderThanThePaneScrollSideways)
{
    const std::u16string longName(120, u'x');
    CTestCatalog c;
    CFolderInfo& a = c.AddFolder(c.Root(), u"a");
    CFolderInfo& b = c.AddFolder(a, u"b");
    c.AddFolder(b, longName);
    c.AddFile(b, u"f", 123456789);
    const std::string path = m_dir / "long.qdx";
    c.Store(path);
    Load(path);
    Frame().show();
    Frame().OuterSplitter()->setSizes({150, 600});
    Tree()->expandAll();
    QApplication::processEvents();

    const int nameWidth = Tree()->fontMetrics().horizontalAdvance(QString::fromStdU16String(longName));
    const int before = Tree()->header()->sectionSize(0);
    EXPECT_GT(before, nameWidth);  // the label is whole, after its indentation
    EXPECT_GT(Tree()->horizontalScrollBar()->maximum(), 0);
    Tree()->horizontalScrollBar()->setValue(Tree()->horizontalScrollBar()->maximum());
    EXPECT_GT(Tree()->horizontalScrollBar()->value(), 0);

    // Counts make the labels longer, and the column follows.
    ASSERT_TRUE(Route(ID_COUNTS_WITH_SUBFOLDERS));
    QApplication::processEvents();
    EXPECT_GT(Tree()->header()->sectionSize(0), before);
}

TEST_F(TreeViewTest, LineBreakSymbolsInNamesHaveAGlyph)
{
    if (!QFontDatabase::families().contains(QStringLiteral("FreeSans")))
        GTEST_SKIP() << "FreeSans is not installed (fonts-freefont-ttf, which scripts/setup.sh installs)";
    // Glyph 0 is the font's empty box.
    for (const QString& name :
         {QStringLiteral("a\u240Ab"), QStringLiteral("\u240D"), QStringLiteral("メモ\u240A\u240D.txt")}) {
        QTextLayout layout(name, Tree()->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0u) << name.toStdString() << " in " << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        EXPECT_EQ(glyphs, name.size()) << name.toStdString();
    }
}
