// The lists on a wide window and from the keyboard: the name column takes the room the
// other columns leave, a name cut short shows whole as a tooltip, and Backspace or Alt+Up
// goes to the parent folder from the folder tree and from the file list.

#include "ViewerFixture.h"

#include "FileListView.h"
#include "FolderInfo.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {
// Within the 259 units a stored name holds.
const QString LONG_NAME =
    QStringLiteral("a name long enough to be cut short in a narrow column ").repeated(3) + QStringLiteral(".txt");

class ListLayoutTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        CTestCatalog c;
        CFolderInfo& a = c.AddFolder(c.Root(), u"A");
        CFolderInfo& b = c.AddFolder(a, u"B");
        c.AddFile(b, u"short.txt", 1);
        c.AddFile(b, LONG_NAME.toStdU16String(), 2);
        c.AddFile(a, u"in-a.txt", 3);
        const std::string path = m_dir / "layout.qdx";
        c.Store(path);
        Load(path);
        Frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()));
    }
    QString CurrentFolder() const
    {
        const CFolderInfo* folder = Doc().m_pCurrentFolder;
        return folder ? QString::fromStdU16String(std::u16string(folder->m_findData.cFileName())) : QString();
    }
    // The tooltip a resting pointer raises over the name of row, or an empty text.
    QString ToolTipOver(int row)
    {
        QHeaderView* header = Frame().ListView()->header();
        header->resizeSection(0, 150);  // the user's width: the long name is cut short
        QApplication::processEvents();
        const QModelIndex index = Frame().ListView()->model()->index(row, 0);
        const QRect cell = Frame().ListView()->visualRect(index);
        QWidget* viewport = Frame().ListView()->viewport();
        QString text = Frame().ListView()->ToolTipAt(cell.center());
        // The help event itself: taken for a cut name, passed over for a whole one.
        QHelpEvent help(QEvent::ToolTip, cell.center(), viewport->mapToGlobal(cell.center()));
        QApplication::sendEvent(viewport, &help);
        EXPECT_EQ(help.isAccepted(), !text.isEmpty());
        QToolTip::hideText();
        return text;
    }
};
}  // namespace

// At 1920 px the name column once stayed at its 200 px while the size column took the
// rest, so a size stood far from its name.
TEST_F(ListLayoutTest, TheNameColumnGrowsWithTheWindowTheOthersKeepTheirWidths)
{
    CQuorrinView* list = Frame().ListView();
    QHeaderView* header = list->header();
    Frame().resize(1280, 800);
    QApplication::processEvents();
    const int nameBefore = header->sectionSize(0);
    const int viewportBefore = list->viewport()->width();
    Frame().resize(1920, 1080);
    QApplication::processEvents();
    const int gained = list->viewport()->width() - viewportBefore;
    ASSERT_GT(gained, 200);
    EXPECT_EQ(header->sectionSize(0), nameBefore + gained);
    EXPECT_EQ(header->sectionSize(1), list->ColumnWidth(1));
    EXPECT_EQ(header->sectionSize(2), list->ColumnWidth(2));
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), list->viewport()->width());
    EXPECT_EQ(list->ColumnWidth(0), 200);  // what is stored stays the column's own width
}

TEST_F(ListLayoutTest, ANameCutShortShowsWholeAsATooltip)
{
    SelectFolder({"A", "B"});
    ASSERT_EQ(Frame().ListView()->model()->rowCount(), 2);
    int longRow = -1, shortRow = -1;
    for (int r = 0; r < 2; ++r)
        (Frame().ListView()->model()->index(r, 0).data().toString() == LONG_NAME ? longRow : shortRow) = r;
    ASSERT_GE(longRow, 0);
    EXPECT_EQ(ToolTipOver(longRow), LONG_NAME);
    EXPECT_EQ(ToolTipOver(shortRow), QString());  // a name shown whole raises nothing
}

TEST_F(ListLayoutTest, BackspaceAndAltUpGoToTheParentFolder)
{
    const struct {
        const char* what;
        bool fromList;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"tree, Backspace", false, Qt::Key_Backspace, Qt::NoModifier},
        {"tree, Alt+Up", false, Qt::Key_Up, Qt::AltModifier},
        {"file list, Backspace", true, Qt::Key_Backspace, Qt::NoModifier},
        {"file list, Alt+Up", true, Qt::Key_Up, Qt::AltModifier},
    };
    for (const auto& c : cases) {
        SelectFolder({"A", "B"});
        ASSERT_EQ(CurrentFolder(), QStringLiteral("B"));
        QWidget* view = c.fromList ? static_cast<QWidget*>(Frame().ListView()) : Frame().LeftView();
        view->setFocus();
        QTest::keyClick(view, c.key, c.modifiers);
        EXPECT_EQ(CurrentFolder(), QStringLiteral("A")) << c.what;
        EXPECT_EQ(Frame().LeftView()->currentIndex().data().toString().section(QStringLiteral(" : "), 0, 0),
                  QStringLiteral("A"))
            << c.what;
        EXPECT_EQ(Frame().ListView()->model()->rowCount(), 1) << c.what;  // A's own file
        // Once more to the top folder, then nothing further.
        QTest::keyClick(view, c.key, c.modifiers);
        ASSERT_NE(Doc().m_pCurrentFolder, nullptr);
        EXPECT_EQ(Doc().m_pCurrentFolder->m_parent, nullptr) << c.what;
        QTest::keyClick(view, c.key, c.modifiers);
        ASSERT_NE(Doc().m_pCurrentFolder, nullptr);
        EXPECT_EQ(Doc().m_pCurrentFolder->m_parent, nullptr) << c.what;
        EXPECT_TRUE(m_prompts.m_messages.empty()) << c.what;
    }
}
