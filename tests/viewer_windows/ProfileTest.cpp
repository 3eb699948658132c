// The window layout and the column widths: defaults on a first start, what the user left
// at close comes back at the next start, and a start that fails leaves the profile alone.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FileListView.h"
#include "FolderTreeModel.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "MainMenu.h"
#include "SearchResultView.h"
#include "ViewerProfile.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <climits>

#include <sys/stat.h>

// Gives tests of the stored window state two snapshots of the running frame, as plain lists that
// one comparison covers. The tests change the windows, call Stop, which writes the profile, look
// at the stored values while no window is open, then call Start and take the snapshots again. A
// value must be changed before Stop to be stored.
class ProfileTest : public CViewerTest {
protected:
    std::vector<int> Layout() const
    {
        const QList<int> cols = Frame().OuterSplitter()->sizes();
        const QList<int> rows = Frame().InnerSplitter()->sizes();
        // In order: the window's width and height, the width of the left column, the height of the
        // upper row. value(0) gives 0 for an empty splitter, where an index would be out of range.
        return {Frame().width(), Frame().height(), cols.value(0), rows.value(0)};
    }
    std::vector<int> Widths(CReportListView* view) const
    {
        return {view->ColumnWidth(0), view->ColumnWidth(1), view->ColumnWidth(2)};
    }
};

TEST_F(ProfileTest, FirstStartUsesTheDefaults)
{
    EXPECT_EQ(Layout(), (std::vector<int>{1000, 800, 300, 300}));
    // The name and size columns have fixed defaults, 200 and 80. The middle one is asked of the
    // view, which works out its own default.
    EXPECT_EQ(Widths(Frame().ListView()), (std::vector<int>{200, Frame().ListView()->DefaultColumnWidth(1), 80}));
    EXPECT_EQ(Widths(Frame().SearchView()), (std::vector<int>{200, Frame().SearchView()->DefaultColumnWidth(1), 80}));
    // The right column and the lower row take what is left.
    EXPECT_GT(Frame().OuterSplitter()->sizes().value(1), 500);
    EXPECT_GT(Frame().InnerSplitter()->sizes().value(1), 100);
}

TEST_F(ProfileTest, LayoutAndColumnWidthsSurviveARestart)
{
    // The window gets its size before the splitters are set, since a later resize would share out
    // the space again and move them.
    Frame().resize(900, 700);
    QApplication::processEvents();
    Frame().OuterSplitter()->setSizes({250, 600});
    Frame().InnerSplitter()->setSizes({220, 300});
    // Only three of the six columns are changed. The others must come back with their defaults,
    // which shows that the widths are kept apart by view and column.
    Frame().ListView()->header()->resizeSection(0, 321);
    Frame().ListView()->header()->resizeSection(2, 55);
    Frame().SearchView()->header()->resizeSection(1, 144);
    QApplication::processEvents();
    const std::vector<int> before = Layout();
    // Makes sure that the splitters really took these sizes before the profile is compared with
    // them.
    EXPECT_EQ(before[2], 250);
    EXPECT_EQ(before[3], 220);
    Stop();
    // The fallback 0 differs from the expected widths and heights, so a value that was never
    // written fails the check.
    EXPECT_EQ(CViewerProfile::GetInt("TreeView", "Width", 0), 250);
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "Height", 0), 220);
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "NameWidth", 0), 321);

    Start();
    QApplication::processEvents();
    EXPECT_EQ(Layout(), before);
    EXPECT_EQ(Widths(Frame().ListView()), (std::vector<int>{321, Frame().ListView()->DefaultColumnWidth(1), 55}));
    EXPECT_EQ(Widths(Frame().SearchView()), (std::vector<int>{200, 144, 80}));
}

TEST_F(ProfileTest, AStartThatFailsLeavesTheProfileAsItWas)
{
    // QSettings is asked for the name of its file, because the checks below look at the file
    // itself: whether it exists, and its bytes.
    const std::string profile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quorrin", "Quorrin").fileName().toStdString();
    const std::string folder = m_dir / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string missing = m_dir / "missing.qdx";
    const struct {
        const char* m_what;
        std::string m_file;
        QString m_message;
    } cases[] = {
        {"missing", missing, QString::fromStdString(missing) + " が見つかりませんでした。"},
        {"folder", folder,
         "カタログファイル (*.qdx) 以外は開けません: " + QString::fromStdString(folder) + "\n" +
             QString::fromStdString(folder) + ": フォルダです"},
    };
    // Runs the program from its arguments to its exit code, with one file to open. The messages
    // are cleared first, so the comparison sees those of this start alone. The two strings are
    // local copies because argv needs writable text that lives until RunQuorrin returns.
    const auto failedStart = [&](const auto& c) {
        m_prompts.m_messages.clear();
        std::string program = "Quorrin", file = c.m_file;
        char* argv[] = {program.data(), file.data(), nullptr};
        EXPECT_EQ(RunQuorrin(2, argv, m_prompts, m_clipboard), 1) << c.m_what;
        EXPECT_EQ(m_prompts.Texts(), QStringList{c.m_message}) << c.m_what;
    };

    // No session yet: there is still no profile after the failed starts.
    Stop();
    // The running session is stopped first, as closing it writes the profile. After clear(),
    // sync() writes out what is pending, so that no late write brings the file back once it is
    // deleted.
    QSettings().clear();
    QSettings().sync();
    ::unlink(profile.c_str());
    for (const auto& c : cases) {
        failedStart(c);
        EXPECT_FALSE(FileExists(profile)) << c.m_what;
    }

    // A session left its sizes; the windows of the failed starts, never shown, leave them.
    Start();
    Frame().resize(900, 700);
    QApplication::processEvents();
    Frame().OuterSplitter()->setSizes({250, 600});
    Frame().InnerSplitter()->setSizes({220, 300});
    Frame().ListView()->header()->resizeSection(0, 321);
    Frame().SearchView()->header()->resizeSection(1, 144);
    Stop();
    const std::string before = ReadFileBytes(profile);
    // 321 is the name column's width set above. Finding it shows that the session was stored, so
    // the comparison below isn't between two files without the sizes.
    ASSERT_NE(before.find("321"), std::string::npos);
    for (const auto& c : cases) {
        failedStart(c);
        // Compares the whole file, so a changed value under a key not named here counts as well.
        EXPECT_EQ(ReadFileBytes(profile), before) << c.m_what;
    }
}

TEST_F(ProfileTest, PlaceAndCountDisplaySurviveARestart)
{
    Frame().move(120, 90);
    Frame().resize(700, 500);
    ASSERT_TRUE(Route(ID_COUNTS_WITHOUT_SUBFOLDERS));
    QApplication::processEvents();
    // The place is read back rather than taken as 120, 90, since the window system may put the
    // window elsewhere.
    const QPoint place = Frame().pos();
    Stop();
    EXPECT_EQ(CViewerProfile::GetInt("Main", "X", -1), place.x());
    EXPECT_EQ(CViewerProfile::GetInt("Main", "Y", -1), place.y());
    EXPECT_EQ(CViewerProfile::GetInt("Main", "Width", 0), 700);
    EXPECT_EQ(CViewerProfile::GetInt("Main", "Height", 0), 500);

    Start();
    QApplication::processEvents();
    EXPECT_EQ(Frame().pos(), place);
    EXPECT_EQ(Frame().size(), QSize(700, 500));
    EXPECT_TRUE(Frame().Menu().IsChecked(ID_COUNTS_WITHOUT_SUBFOLDERS));
    EXPECT_FALSE(Frame().Menu().IsChecked(ID_COUNTS_WITH_SUBFOLDERS));
    Load(ExampleCatalog());
    const QAbstractItemModel* tree = Frame().LeftView()->model();
    // The first folder below the top one. The 3 counts the files directly in Docs; d.doc in Old
    // would make it 4.
    EXPECT_EQ(tree->index(0, 0, tree->index(0, 0)).data().toString(), "Docs : 3 / 0.0MB");

    // No mark: none comes back.
    ASSERT_TRUE(Route(ID_COUNTS_WITHOUT_SUBFOLDERS));
    Stop();
    Start();
    // The same command, given a second time, took the mark away. Both marks must stay off, so a
    // stored "none" may not turn into a default at the next start.
    EXPECT_FALSE(Frame().Menu().IsChecked(ID_COUNTS_WITHOUT_SUBFOLDERS));
    EXPECT_FALSE(Frame().Menu().IsChecked(ID_COUNTS_WITH_SUBFOLDERS));
}

// Runs on several screens (see CMakeLists.txt): whatever the screen, a remembered window
// ends up inside its free area, title bar included.
using ScreenFitTest = CViewerTest;

TEST_F(ScreenFitTest, ARememberedWindowIsFittedIntoTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The table takes 4000 x 3000 to be larger than the screen. On a bigger one those cases would
    // test nothing, so the test stops here.
    ASSERT_LT(area.width(), 4000);
    ASSERT_LT(area.height(), 3000);
    // Stands for "no place remembered": X and Y are then left out of the profile, as before a
    // first close.
    const QPoint none(INT_MIN, INT_MIN);
    // Places are reckoned from the free area, so the cases hold on whatever screen the test runs.
    // With an area of 1920 x 1080 at 0, 0, right() is 1919, and the small window beyond the corner
    // starts at 2019, 1179, wholly outside.
    const struct {
        const char* m_what;
        QSize m_size;
        QPoint m_place;
        bool m_bKept;  // size and place as remembered
    } cases[] = {
        {"larger than the screen", {4000, 3000}, none, false},
        {"larger, placed above and left of the screen", {4000, 3000}, {-900, -700}, false},
        {"larger, placed far right", {4000, 3000}, {area.right() + 500, area.top() + 20}, false},
        {"small, placed beyond the bottom right", {640, 360}, {area.right() + 100, area.bottom() + 100}, false},
        {"small, on the screen", {640, 360}, {area.left() + 20, area.top() + 20}, true},
    };
    for (const auto& c : cases) {
        // Must come before the values are written: closing the window stores its own size and
        // place and would overwrite them.
        Stop();
        QSettings().clear();
        CViewerProfile::WriteInt("Main", "Width", c.m_size.width());
        CViewerProfile::WriteInt("Main", "Height", c.m_size.height());
        if (c.m_place != none) {
            CViewerProfile::WriteInt("Main", "X", c.m_place.x());
            CViewerProfile::WriteInt("Main", "Y", c.m_place.y());
        }
        Start();
        QApplication::processEvents();
        // The frame's rectangle includes title bar and borders, while the remembered size is that
        // of the window's inside.
        const QRect frame = Frame().frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << c.m_what << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " on " << area.width() << "x" << area.height();
        // For a window that had to be fitted only the containment above is asked; where exactly it
        // lands is left open.
        if (c.m_bKept) {
            EXPECT_EQ(Frame().size(), c.m_size) << c.m_what;
            EXPECT_EQ(Frame().pos(), c.m_place) << c.m_what;
        }
    }
    // The profile keeps the last size the user had until the window closes.
    EXPECT_EQ(CViewerProfile::GetInt("Main", "Width", 0), 640);
}
