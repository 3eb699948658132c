// The window layout and the column widths: defaults on a first start, and what the user
// left at close comes back at the next start.

#include "ViewerFixture.h"

#include "MainFrame.h"
#include "QuorrinView.h"
#include "SearchResultView.h"
#include "ViewerProfile.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTest>

class ProfileTest : public CViewerTest {
protected:
    std::vector<int> Layout() const
    {
        const QList<int> cols = Frame().OuterSplitter()->sizes();
        const QList<int> rows = Frame().InnerSplitter()->sizes();
        return {Frame().width(), Frame().height(), cols.value(0), rows.value(0)};
    }
    std::vector<int> Widths(CReportListView* view) const
    {
        return {view->header()->sectionSize(0), view->header()->sectionSize(1), view->header()->sectionSize(2)};
    }
};

TEST_F(ProfileTest, FirstStartUsesTheDefaults)
{
    EXPECT_EQ(Layout(), (std::vector<int>{1000, 800, 300, 300}));
    EXPECT_EQ(Widths(Frame().ListView()), (std::vector<int>{200, 100, 80}));
    EXPECT_EQ(Widths(Frame().SearchView()), (std::vector<int>{200, 100, 80}));
    // The right column and the lower row take what is left.
    EXPECT_GT(Frame().OuterSplitter()->sizes().value(1), 500);
    EXPECT_GT(Frame().InnerSplitter()->sizes().value(1), 100);
}

TEST_F(ProfileTest, LayoutAndColumnWidthsSurviveARestart)
{
    Frame().resize(900, 700);
    QApplication::processEvents();
    Frame().OuterSplitter()->setSizes({250, 600});
    Frame().InnerSplitter()->setSizes({220, 300});
    Frame().ListView()->header()->resizeSection(0, 321);
    Frame().ListView()->header()->resizeSection(2, 55);
    Frame().SearchView()->header()->resizeSection(1, 144);
    QApplication::processEvents();
    const std::vector<int> before = Layout();
    EXPECT_EQ(before[2], 250);
    EXPECT_EQ(before[3], 220);
    Stop();
    EXPECT_EQ(CViewerProfile::GetInt("TreeView", "Width", 0), 250);
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "Height", 0), 220);
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "NameWidth", 0), 321);

    Start();
    QApplication::processEvents();
    EXPECT_EQ(Layout(), before);
    EXPECT_EQ(Widths(Frame().ListView()), (std::vector<int>{321, 100, 55}));
    EXPECT_EQ(Widths(Frame().SearchView()), (std::vector<int>{200, 144, 80}));
}
