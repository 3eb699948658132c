// The file list and the search result list as lists of the desktop: sorting by a column
// title and back to the stored order, column widths, the row a right click acts on,
// dragging rows out as text and the size's tool tip.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "MainFrame.h"
#include "MenuBuilder.h"
#include "QuorrinDoc.h"
#include "ReportColumns.h"
#include "ReportModel.h"
#include "SearchResultView.h"
#include "TestCatalog.h"
#include "ViewerProfile.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {
// Files of \Dir in stored order. Case-insensitive and code-unit name orders differ, as do
// the byte order and the order of the size texts ("1k", "1k", "4k", "1,235k").
struct CSample {
    const char16_t* m_name;
    uint64_t m_nSize;
    uint64_t m_nTime;
};
// The array order is the stored order, since SetUp adds the files in it, so a row number in a test
// counts from here while nothing is sorted: row 2 is C.txt. The times rise as a, A, b, C and the
// sizes as a, b, C, A, so every column sorts to an order of its own.
const CSample SAMPLES[] = {
    {u"b.txt", 900, FileTimeUtc(2024, 1, 3, 8, 0)},
    {u"A.txt", 1234567, FileTimeUtc(2023, 12, 31, 23, 59)},
    {u"C.txt", 3000, FileTimeUtc(2024, 2, 1, 0, 0)},
    {u"a.txt", 5, FileTimeUtc(2022, 6, 1, 12, 30)},
};
}  // namespace

// Loads one catalog so that the folder list and the search list show the same four files in the
// same order. A test can then loop over Views() and hold both lists to the same expected rows.
class ReportListTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        CTestCatalog c;
        CFolderInfo& dir = c.AddFolder(c.Root(), u"Dir");
        for (const CSample& s : SAMPLES)
            c.AddFile(dir, s.m_name, s.m_nSize, s.m_nTime);
        // An empty folder to go to and come back from. Its name, like that of Dir, lacks "txt", so
        // the search in SetUp finds the four files and nothing else.
        c.AddFolder(c.Root(), u"Other");
        const std::string path = m_dir / "sample.qdx";
        c.Store(path);
        Load(path);
        SelectFolder({"Dir"});
        Doc().RunSearch(u"txt", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, std::atomic<bool>(false));
        // The test sends the hint itself after running the search directly, so that the views take
        // up the new hits.
        Doc().UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
        Frame().show();
        // Column widths and click positions are checked against the real viewport, so the pending
        // show and layout events must be handled before a test measures anything.
        QApplication::processEvents();
    }
    std::vector<CReportListView*> Views() const { return {Frame().ListView(), Frame().SearchView()}; }
    // The names the view shows, top to bottom (a hit's path without its folder).
    static QStringList Names(const CReportListView* view)
    {
        // The last part after a backslash is kept: "\Dir\C.txt" gives "C.txt", and a text without
        // a backslash stays whole. One list of expected names thus serves both views.
        QStringList names;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            names << view->model()->index(r, 0).data().toString().section(u'\\', -1);
        return names;
    }
    static void ClickTitle(CReportListView* view, int column)
    {
        QHeaderView* header = view->header();
        // The middle of the title keeps the click clear of the dividers at its edges, where a
        // press would take hold of the column's width instead of sorting.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    static void SelectRows(CReportListView* view, std::initializer_list<int> rows)
    {
        // Clearing first makes the rows given the whole selection, and an empty list leaves
        // nothing selected. Only the selection is set here; the current index stays where it was.
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Opens view's context menu at row as a right click does and chooses the item of id in it.
    void RightClickAndChoose(CReportListView* view, int row, uint32_t id)
    {
        // The timer has to be set before the event is sent: the menu holds up sendEvent until it
        // closes, so the choice can only be made from inside the menu's own event loop.
        QTimer::singleShot(0, view, [id] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // When the menu has no such command nothing is triggered, and the caller notices
            // because the clipboard still holds what it put there.
            if (QAction* action = MenuBuilder::FindCommand(menu, id))
                action->trigger();
            // Triggering an action from code does not close its menu. Without this call the menu
            // would stay open and sendEvent would not return.
            menu->close();
        });
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        // The event needs the point twice, in viewport and in screen coordinates; visualRect gives
        // the first and mapToGlobal makes the second from it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    }
};

TEST_F(ReportListTest, TitleClicksSortAscendingThenDescendingThenBackToTheStoredOrder)
{
    const QStringList stored{"b.txt", "A.txt", "C.txt", "a.txt"};
    const struct {
        int m_nColumn;
        QStringList m_ascending;
    } cases[] = {
        {0, {"A.txt", "a.txt", "b.txt", "C.txt"}},  // case folded; equal folds by code unit
        {1, {"a.txt", "A.txt", "b.txt", "C.txt"}},  // by time
        {2, {"a.txt", "b.txt", "C.txt", "A.txt"}},  // by bytes: 5 and 900 are both "1k"
    };
    for (CReportListView* view : Views()) {
        // Watches the model's signals through all the sorting of this view and aborts the run as
        // soon as a change breaks the rules of Qt's item models, for example rows that move
        // without being announced.
        QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ASSERT_EQ(Names(view), stored) << view->objectName().toStdString();
        for (const auto& c : cases) {
            const std::string what = view->objectName().toStdString() + " column " + std::to_string(c.m_nColumn);
            ClickTitle(view, c.m_nColumn);
            EXPECT_EQ(Names(view), c.m_ascending) << what;
            EXPECT_TRUE(view->header()->isSortIndicatorShown()) << what;
            EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::AscendingOrder) << what;
            ClickTitle(view, c.m_nColumn);
            QStringList descending = c.m_ascending;
            // Descending is the exact reverse, even for A.txt and a.txt, whose folded names are
            // equal: the code unit decides between them, so no two rows tie and the order becomes
            // C, b, a, A.
            std::reverse(descending.begin(), descending.end());
            EXPECT_EQ(Names(view), descending) << what;
            EXPECT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder) << what;
            // The third click ends the cycle, which also lets the next column start from the
            // stored order with its first click ascending.
            ClickTitle(view, c.m_nColumn);
            EXPECT_EQ(Names(view), stored) << what;
            EXPECT_FALSE(view->header()->isSortIndicatorShown()) << what;
        }
    }
}

TEST_F(ReportListTest, SortedRowsKeepTheirSelectionAndTheKeyOutlivesARefill)
{
    CQuorrinView* list = Frame().ListView();
    SelectRows(list, {2});  // C.txt
    // By size the rows become a (5), b (900), C (3000), A (1234567), so C.txt happens to stay at
    // row 2. Only the descending click below moves it, to row 1, and shows that the selection
    // follows the file and not the row number.
    list->ClickColumnTitle(2);
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{2});
    list->ClickColumnTitle(2);  // descending: A, C, b, a
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(list->Model()->FileAt(1)->m_findData.cFileName(), u"C.txt");

    // Another folder and back: still by size, descending.
    SelectFolder({"Other"});
    SelectFolder({"Dir"});
    EXPECT_EQ(Names(list), (QStringList{"A.txt", "C.txt", "b.txt", "a.txt"}));

    // The context menu's item returns to the stored order, and is greyed there.
    std::unique_ptr<QMenu> menu = list->CreateContextMenu();
    // The item is taken by its place as the last of the menu; the text check that follows catches
    // another item having been put after it.
    QAction* restore = menu->actions().back();
    EXPECT_EQ(restore->text(), "元の順序に戻す(&O)");
    EXPECT_TRUE(restore->isEnabled());
    restore->trigger();
    EXPECT_EQ(Names(list), (QStringList{"b.txt", "A.txt", "C.txt", "a.txt"}));
    EXPECT_FALSE(list->header()->isSortIndicatorShown());
    EXPECT_FALSE(list->CreateContextMenu()->actions().back()->isEnabled());
}

TEST_F(ReportListTest, AJumpSelectsItsFileInASortedList)
{
    CQuorrinView* list = Frame().ListView();
    list->ClickColumnTitle(0);  // A, a, b, C
    CSearchResultView* hits = Frame().SearchView();
    hits->ClickColumnTitle(2);  // a, b, C, A
    // C.txt is row 2 among the hits and row 2 in stored order, but row 3 in the list sorted by
    // name. A jump that passed on either number without mapping it to the shown rows would land on
    // b.txt.
    SelectRows(hits, {2});
    hits->setFocus();
    QTest::keyClick(hits, Qt::Key_Return);
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{3});
    EXPECT_EQ(list->Model()->FileAt(3)->m_findData.cFileName(), u"C.txt");
}

TEST_F(ReportListTest, RightClickActsOnTheRowUnderTheMouse)
{
    const struct {
        std::initializer_list<int> m_selected;
        int m_nClicked;
        std::vector<int> m_after;
        // One row is copied as its bare path; with several rows each path ends in "\r\n", the last
        // one too.
        QString m_strCopied;
    } cases[] = {
        {{0}, 2, {2}, "\\Dir\\C.txt"},                            // not selected: selected alone
        {{}, 3, {3}, "\\Dir\\a.txt"},                             // nothing selected
        {{1, 3}, 3, {1, 3}, "\\Dir\\A.txt\r\n\\Dir\\a.txt\r\n"},  // selected: the selection stays
    };
    for (CReportListView* view : Views()) {
        for (const auto& c : cases) {
            const std::string what = view->objectName().toStdString() + " row " + std::to_string(c.m_nClicked);
            SelectRows(view, c.m_selected);
            // A known text goes in first, so a copy that never happens cannot pass on what an
            // earlier case left in the clipboard.
            SetClipboard("before");
            RightClickAndChoose(view, c.m_nClicked, ID_EDIT_COPY);
            EXPECT_EQ(view->SelectedRows(), c.m_after) << what;
            EXPECT_EQ(Clipboard(), c.m_strCopied) << what;
        }
    }
}

TEST_F(ReportListTest, DefaultWidthsFitADateAndTheNameColumnTakesTheRestOfThePane)
{
    const QString date = "2024/03/05 09:07";
    for (CReportListView* view : Views()) {
        const std::string what = view->objectName().toStdString();
        // The room an item leaves beside its text: the style's focus margin plus one pixel, on
        // both sides. A style margin of 2 gives 2 * (2 + 1) = 6.
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        EXPECT_GE(view->ColumnWidth(1), view->fontMetrics().horizontalAdvance(date) + margin) << what;
        // What the view itself needs for the dates it shows.
        EXPECT_GE(view->ColumnWidth(1), view->FittedColumnWidth(1)) << what;
        // ColumnWidth is the column's own width, while sectionSize is what the header shows. The
        // two differ for the name column, which is stretched over the rest of the pane.
        EXPECT_EQ(view->ColumnWidth(0), 200) << what;
        EXPECT_EQ(view->ColumnWidth(2), 80) << what;
        const QHeaderView* header = view->header();
        EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2), view->viewport()->width())
            << what;
        EXPECT_GT(header->sectionSize(0), 200) << what;
        EXPECT_EQ(header->sectionSize(2), 80) << what;  // the size stays next to its name
    }
    // A bigger font makes a wider default.
    CQuorrinView* list = Frame().ListView();
    // The default is asked for before and after the font changes, since it is worked out from the
    // view's current font.
    const int before = list->DefaultColumnWidth(1);
    QFont font = list->font();
    font.setPointSize(font.pointSize() * 2);
    list->setFont(font);
    EXPECT_GT(list->DefaultColumnWidth(1), before);
}

TEST_F(ReportListTest, ALongHitPathTakesTheBlankRoomUntilTheUserSizesTheColumn)
{
    CTestCatalog c;
    CFolderInfo& deep = c.AddFolder(c.Root(), u"A folder with a rather long name that the result list shows whole");
    c.AddFile(deep, u"x.txt", 1);
    const std::string path = m_dir / "long.qdx";
    c.Store(path);
    Load(path);
    const auto search = [this] {
        Doc().RunSearch(u"x.txt", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, std::atomic<bool>(false));
        Doc().UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
        QApplication::processEvents();
    };
    search();
    CSearchResultView* hits = Frame().SearchView();
    QHeaderView* header = hits->header();
    ASSERT_EQ(hits->model()->rowCount(), 1);
    // These two conditions give the test its meaning: the path is too wide for the default 200,
    // yet fits once the date column and the 80 of the size column are taken off the viewport.
    ASSERT_GT(hits->FittedColumnWidth(0), 200);
    ASSERT_LT(hits->FittedColumnWidth(0) + hits->ColumnWidth(1) + 80, hits->viewport()->width());
    // With a viewport of 900, a date column of 130 and a size column of 80, the name column would
    // get 690.
    EXPECT_EQ(header->sectionSize(0), hits->viewport()->width() - hits->ColumnWidth(1) - hits->ColumnWidth(2));
    EXPECT_GE(header->sectionSize(0), hits->FittedColumnWidth(0));
    EXPECT_EQ(hits->ColumnWidth(0), 200);  // what is stored stays the column's own width
    EXPECT_EQ(header->length(), hits->viewport()->width());

    header->resizeSection(0, 150);  // the user's width holds from now on
    // A new search refills the list, which is when the blank room would be handed out again; the
    // 150 must survive that.
    search();
    EXPECT_EQ(header->sectionSize(0), 150);
    EXPECT_EQ(hits->ColumnWidth(0), 150);
}

TEST_F(ReportListTest, StoredWidthsWinAndTheStretchIsNotStored)
{
    // The viewer is stopped before the profile is written, so the widths are in place when Start
    // builds the views anew. 50 and 150 lie below the defaults of 80 and 200, which shows that a
    // stored width wins even when it is narrower.
    Stop();
    CViewerProfile::WriteInt("ListView", "UpdateWidth", 60);
    CViewerProfile::WriteInt("ListView", "SizeWidth", 50);
    CViewerProfile::WriteInt("SearchView", "NameWidth", 150);
    Start();
    QApplication::processEvents();
    EXPECT_EQ(Frame().ListView()->header()->sectionSize(1), 60);
    EXPECT_EQ(Frame().ListView()->ColumnWidth(2), 50);
    EXPECT_EQ(Frame().ListView()->header()->sectionSize(2), 50);
    EXPECT_GT(Frame().ListView()->header()->sectionSize(0), Frame().ListView()->ColumnWidth(0));  // stretched on screen
    EXPECT_EQ(Frame().SearchView()->ColumnWidth(0), 150);
    EXPECT_GE(Frame().SearchView()->header()->sectionSize(0), 150);
    // The profile is read only after the viewer has stopped, so whatever it writes on closing is
    // included. The name column's stretched width must not have replaced the 150; a missing key
    // would read as 0.
    Stop();
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "UpdateWidth", 0), 60);
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "SizeWidth", 0), 50);
    EXPECT_EQ(CViewerProfile::GetInt("SearchView", "NameWidth", 0), 150);
}

TEST_F(ReportListTest, DoubleClickOnADividerFitsTheColumn)
{
    for (CReportListView* view : Views()) {
        const std::string what = view->objectName().toStdString();
        QHeaderView* header = view->header();
        // Both columns start too narrow for their texts, so fitting has to widen them and cannot
        // pass by leaving them alone.
        header->resizeSection(0, 30);
        header->resizeSection(1, 30);
        QApplication::processEvents();
        for (int column : {0, 1}) {
            // The last pixel of the section lies within the divider's grip: a column at 0 that is
            // 30 wide is clicked at 29. The position is worked out anew for each column, because
            // fitting column 0 moves column 1.
            const QPoint divider(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                                 header->height() / 2);
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
            EXPECT_EQ(header->sectionSize(column), view->FittedColumnWidth(column)) << what << " column " << column;
            EXPECT_GT(header->sectionSize(column), 30) << what << " column " << column;
        }
    }
}

TEST_F(ReportListTest, RowsDragOutAsTheirPathsOnePerLine)
{
    for (CReportListView* view : Views()) {
        const std::string what = view->objectName().toStdString();
        QAbstractItemModel* model = view->model();
        EXPECT_TRUE(view->dragEnabled()) << what;
        EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsDragEnabled) << what;
        EXPECT_TRUE(model->mimeTypes().contains("text/plain")) << what;
        view->ClickColumnTitle(0);  // A, a, b, C: the text follows the rows as shown
        // mimeData hands its object to the caller, hence the unique_ptr. An index in the size
        // column is enough to give the whole path of its row.
        std::unique_ptr<QMimeData> one(model->mimeData({model->index(3, 2)}));
        EXPECT_EQ(one->text(), "\\Dir\\C.txt") << what;
        // Every column of a row arrives; the row counts once.
        std::unique_ptr<QMimeData> two(
            model->mimeData({model->index(2, 0), model->index(0, 0), model->index(2, 1), model->index(0, 2)}));
        // The indexes came in as rows 2, 0, 2, 0, and the text lists row 0 before row 2. Unlike
        // the copied text, lines are parted by a plain "\n" and none follows the last.
        EXPECT_EQ(two->text(), "\\Dir\\A.txt\n\\Dir\\b.txt") << what;
        view->RestoreStoredOrder();
    }
}

TEST_F(ReportListTest, AnEscapedNameByteDragsAsAReplacementCharacter)
{
    CTestCatalog c;
    // The hex escape ends at the dot, so the name holds the single code unit U+DCFF. That is half
    // of a surrogate pair and has no valid form in UTF-8, so the dragged text carries U+FFFD in
    // its place.
    c.AddFile(c.Root(), u"x\xDCFF.txt", 1);
    const std::string path = m_dir / "bytes.qdx";
    c.Store(path);
    Load(path);
    SelectFolder({});
    QAbstractItemModel* model = Frame().ListView()->model();
    std::unique_ptr<QMimeData> mime(model->mimeData({model->index(0, 0)}));
    EXPECT_EQ(mime->text(), QString::fromUtf16(u"\\x\uFFFD.txt"));
}

TEST_F(ReportListTest, TheSizeToolTipShowsTheExactByteCount)
{
    const QStringList expected{"900 バイト", "1,234,567 バイト", "3,000 バイト", "5 バイト"};
    for (CReportListView* view : Views()) {
        const std::string what = view->objectName().toStdString();
        const QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            EXPECT_EQ(model->index(r, 2).data(Qt::ToolTipRole).toString(), expected[r]) << what;
            // An invalid value means no tool tip at all, as opposed to an empty one; only the size
            // column has one.
            EXPECT_FALSE(model->index(r, 0).data(Qt::ToolTipRole).isValid()) << what;
            EXPECT_FALSE(model->index(r, 1).data(Qt::ToolTipRole).isValid()) << what;
        }
        EXPECT_EQ(model->index(1, 2).data().toString(), "1,235k") << what;  // the cell keeps its text
    }
    EXPECT_EQ(ExactSizeText(0), "0 バイト");
    EXPECT_EQ(ExactSizeText(999), "999 バイト");
    EXPECT_EQ(ExactSizeText(1000), "1,000 バイト");
    // The largest 64-bit value, 2^64 - 1, would come out as -1 if the size passed through a signed
    // type. 999 and 1000 above are the two sides of the first separator.
    EXPECT_EQ(ExactSizeText(18446744073709551615ULL), "18,446,744,073,709,551,615 バイト");
}
