// The space map in the main window (offscreen, also scaled by 2): a click on a rectangle
// selects that file in the file list and its folder in the tree, a double click zooms, 上へ
// and the path's buttons zoom out, the tree's selection is what the map shows, and
// zero-byte files and empty folders stay in the list with 0 bytes.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "MainMenu.h"
#include "QuorrinDoc.h"
#include "SpaceListModel.h"
#include "SpaceMapWidget.h"
#include "SpaceView.h"
#include "TestCatalog.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {
// \ holds 1,000,000 bytes: big.iso 609,970 B, zero.txt 0 B; Photos (a.jpg 200,000 B,
// b.png 100,000 B, zero.jpg 0 B); Music (song.mp3 90,000 B); Many (30 files of 1 B, too
// small to draw one by one); Empty; Zeros (two files of 0 B).
void StoreSpaceCatalog(const std::string& path)
{
    CTestCatalog t;
    CFolderInfo& root = t.Root();
    t.AddFile(root, u"big.iso", 609970);
    t.AddFile(root, u"zero.txt", 0);
    CFolderInfo& photos = t.AddFolder(root, u"Photos");
    t.AddFile(photos, u"a.jpg", 200000);
    t.AddFile(photos, u"b.png", 100000);
    t.AddFile(photos, u"zero.jpg", 0);
    t.AddFile(t.AddFolder(root, u"Music"), u"song.mp3", 90000);
    CFolderInfo& many = t.AddFolder(root, u"Many");
    for (int i = 0; i < 30; ++i)
        t.AddFile(many, u"m" + std::u16string(1, char16_t(u'a' + i % 26)), 1);
    t.AddFolder(root, u"Empty");
    CFolderInfo& zeros = t.AddFolder(root, u"Zeros");
    t.AddFile(zeros, u"z1", 0);
    t.AddFile(zeros, u"z2", 0);
    t.Store(path);
}

class SpaceViewTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        StoreSpaceCatalog(m_dir / "space.qdx");
        Load(m_dir / "space.qdx");
    }
    CSpaceView& Space() const { return *Frame().SpaceView(); }
    void ShowMap()
    {
        ASSERT_TRUE(Route(ID_VIEW_SPACE_MAP));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Space().isVisible() && Space().Map()->width() > 200; }, 5000));
        QApplication::processEvents();
    }
    // The node of the entry named name (a file, or a folder), -1 when the map has none.
    int NodeNamed(std::u16string_view name) const
    {
        const std::vector<CTreemapNode>& nodes = Space().Map()->Layout().Nodes();
        for (size_t i = 1; i < nodes.size(); ++i)
            if (nodes[i].m_kind != NodeKind::merged && nodes[i].m_pEntry->m_findData.cFileName() == name)
                return int(i);
        return -1;
    }
    QPoint Center(int node) const { return Space().Map()->NodeRect(node).center().toPoint(); }
    const CFolderInfo* Child(std::u16string_view name) const
    {
        for (const CFolderLink& f : Doc().m_pRootFolder->m_subFolders)
            if (f->m_findData.cFileName() == name)
                return f.get();
        return nullptr;
    }
    QStringList SelectedFiles() const
    {
        QStringList names;
        for (int row : Frame().ListView()->SelectedRows())
            names << Frame().ListView()->model()->index(row, 0).data().toString();
        return names;
    }
    QStringList ListRow(int row) const
    {
        QStringList cells;
        for (int c = 0; c < CSpaceListModel::COLUMN_COUNT; ++c)
            cells << Space().ListModel()->index(row, c).data().toString();
        return cells;
    }
};

TEST_F(SpaceViewTest, TheCommandShowsAndHidesTheDockWithItsMark)
{
    EXPECT_FALSE(Space().isVisible()) << "the three panes stay the default layout";
    EXPECT_EQ(Space().Map()->Folder(), nullptr) << "nothing is laid out while hidden";
    ShowMap();
    EXPECT_EQ(Space().Map()->Folder(), Doc().m_pRootFolder.get());
    ASSERT_NE(Frame().Menu().MenuAction(ID_VIEW_SPACE_MAP), nullptr);
    ASSERT_NE(Frame().Menu().ToolBarAction(ID_VIEW_SPACE_MAP), nullptr);
    const auto checked = [this] {
        CCmdUI ui(ID_VIEW_SPACE_MAP);
        Frame().UpdateCommand(ui);
        return ui.m_check.value_or(false);
    };
    EXPECT_TRUE(checked());
    ASSERT_TRUE(Route(ID_VIEW_SPACE_MAP));
    EXPECT_FALSE(Space().isVisible());
    EXPECT_FALSE(checked());
    // Its key, Ctrl+M, brings it back.
    QTest::keyClick(&Frame(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Space().isVisible(); }, 2000));
}

TEST_F(SpaceViewTest, AClickOnARectangleSelectsThatFileInTheFileList)
{
    ShowMap();
    const int node = NodeNamed(u"a.jpg");
    ASSERT_GE(node, 0);
    QTest::mouseClick(Space().Map(), Qt::LeftButton, {}, Center(node));
    EXPECT_EQ(Doc().m_pCurrentFolder, Child(u"Photos"));
    EXPECT_EQ(Frame().LeftView()->SelectedFolder(), Child(u"Photos"));
    EXPECT_EQ(SelectedFiles(), QStringList{QStringLiteral("a.jpg")});
    EXPECT_EQ(Space().ShownFolder(), Doc().m_pRootFolder.get()) << "a click selects; it does not zoom";
    // A file of the top folder, and then one of another folder.
    QTest::mouseClick(Space().Map(), Qt::LeftButton, {}, Center(NodeNamed(u"big.iso")));
    EXPECT_EQ(Doc().m_pCurrentFolder, Doc().m_pRootFolder.get());
    EXPECT_EQ(SelectedFiles(), QStringList{QStringLiteral("big.iso")});
    QTest::mouseClick(Space().Map(), Qt::LeftButton, {}, Center(NodeNamed(u"song.mp3")));
    EXPECT_EQ(Doc().m_pCurrentFolder, Child(u"Music"));
    EXPECT_EQ(SelectedFiles(), QStringList{QStringLiteral("song.mp3")});
    // The tooltip's text: path, size in a unit and in bytes, share of the shown folder.
    const QString tip = Space().Map()->NodeText(NodeNamed(u"a.jpg"));
    EXPECT_TRUE(tip.contains(QStringLiteral("\\Photos\\a.jpg"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("195 KB (200,000 バイト)"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("20.0%"))) << tip.toStdString();
}

TEST_F(SpaceViewTest, ADoubleClickZoomsAndUpAndThePathZoomOut)
{
    ShowMap();
    const int photos = NodeNamed(u"a.jpg");
    ASSERT_GE(photos, 0);
    QTest::mouseClick(Space().Map(), Qt::LeftButton, {}, Center(photos));
    QTest::mouseDClick(Space().Map(), Qt::LeftButton, {}, Center(photos));
    ASSERT_EQ(Space().ShownFolder(), Child(u"Photos"));
    EXPECT_EQ(Space().Map()->Folder(), Child(u"Photos"));
    EXPECT_EQ(Frame().LeftView()->SelectedFolder(), Child(u"Photos")) << "the tree follows a zoom";
    // The list holds the folder's files largest first, the zero-byte one with 0 bytes.
    ASSERT_EQ(Space().ListModel()->rowCount(), 3);
    EXPECT_EQ(ListRow(0), (QStringList{"a.jpg", "195 KB", "66.7%", ""}));
    EXPECT_EQ(ListRow(2), (QStringList{"zero.jpg", "0 B", "0.0%", ""}));
    const QList<QToolButton*> crumbs = Space().Crumbs();
    ASSERT_EQ(crumbs.size(), 2);
    EXPECT_EQ(crumbs[1]->text(), QStringLiteral("› Photos"));
    QTest::mouseClick(Space().UpButton(), Qt::LeftButton);
    EXPECT_EQ(Space().ShownFolder(), Doc().m_pRootFolder.get());
    EXPECT_FALSE(Space().UpButton()->isEnabled());
    // Into Music by a double click on its row, out again by the path's first button.
    const int music = Space().ListModel()->RowOf(Child(u"Music"));
    ASSERT_GE(music, 0);
    const QRect row = Space().List()->visualRect(Space().ListModel()->index(music, 0));
    // A real double click starts with a click on the same place.
    QTest::mouseClick(Space().List()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(Space().List()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(Space().ShownFolder(), Child(u"Music"));
    QTest::mouseClick(Space().Crumbs().front(), Qt::LeftButton);
    EXPECT_EQ(Space().ShownFolder(), Doc().m_pRootFolder.get());
}

TEST_F(SpaceViewTest, TheTreesSelectionIsWhatTheMapShows)
{
    SelectFolder({QStringLiteral("Music")});
    EXPECT_EQ(Space().Map()->Folder(), nullptr) << "hidden: nothing laid out";
    ShowMap();
    EXPECT_EQ(Space().ShownFolder(), Child(u"Music"));
    EXPECT_EQ(Space().Map()->Folder(), Child(u"Music"));
    SelectFolder({QStringLiteral("Photos")});
    EXPECT_EQ(Space().Map()->Folder(), Child(u"Photos"));
    EXPECT_GE(NodeNamed(u"b.png"), 0);
}

TEST_F(SpaceViewTest, ZeroByteFilesAndEmptyFoldersStayInTheList)
{
    ShowMap();
    // The top folder: seven rows; the empty folder and the zero-byte files with 0 bytes.
    ASSERT_EQ(Space().ListModel()->rowCount(), 7);
    const QStringList first = ListRow(0);
    EXPECT_EQ(first, (QStringList{"big.iso", "595 KB", "61.0%", ""}));
    QStringList zeros;
    for (int row = 0; row < 7; ++row)
        if (ListRow(row)[1] == QStringLiteral("0 B"))
            zeros << ListRow(row)[0] + QLatin1Char(' ') + ListRow(row)[2];
    zeros.sort();
    EXPECT_EQ(zeros, (QStringList{"Empty 0.0%", "Zeros 0.0%", "zero.txt 0.0%"}));
    // The small files of Many are one node of their folder, never thirty.
    EXPECT_EQ(NodeNamed(u"ma"), -1);
    // A folder of zero-byte files and an empty one: their rows, a map of nothing, no fault.
    SelectFolder({QStringLiteral("Zeros")});
    ASSERT_EQ(Space().ListModel()->rowCount(), 2);
    EXPECT_EQ(ListRow(0), (QStringList{"z1", "0 B", "0.0%", ""}));
    EXPECT_EQ(Space().Map()->Layout().Nodes().size(), 1u);
    SelectFolder({QStringLiteral("Empty")});
    EXPECT_EQ(Space().ListModel()->rowCount(), 0);
    QTest::mouseClick(Space().Map(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseDClick(Space().Map(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(Space().ShownFolder(), Child(u"Empty"));
    // Sorted by name on request, folders and files alike.
    SelectFolder({});
    Space().List()->sortByColumn(CSpaceListModel::COLUMN_NAME, Qt::AscendingOrder);
    EXPECT_EQ(ListRow(0)[0], QStringLiteral("big.iso"));
    EXPECT_EQ(ListRow(1)[0], QStringLiteral("Empty"));
}

// While a search runs nothing may change the current folder, which the walk reads: the
// map takes no click then.
TEST_F(SpaceViewTest, ASearchKeepsTheMapsClicksOut)
{
    ShowMap();
    const QPoint song = Center(NodeNamed(u"song.mp3"));
    Frame().SetSearchBusy(true);
    QTest::mouseClick(Space().Map(), Qt::LeftButton, {}, song);
    EXPECT_EQ(Doc().m_pCurrentFolder, nullptr);
    Frame().SetSearchBusy(false);
    QTest::mouseClick(Space().Map(), Qt::LeftButton, {}, song);
    EXPECT_EQ(Doc().m_pCurrentFolder, Child(u"Music"));
}

// A new load: the map lets go of the old tree before it goes, and shows the new top.
TEST_F(SpaceViewTest, ALoadReplacesWhatTheMapShows)
{
    ShowMap();
    Load(ExampleCatalog());
    EXPECT_EQ(Space().ShownFolder(), Doc().m_pRootFolder.get());
    EXPECT_EQ(Space().Map()->Folder(), Doc().m_pRootFolder.get());
    EXPECT_GE(NodeNamed(u"d.doc"), 0);
}
}  // namespace

namespace {
// A dark palette gives frames lighter than its window and a light one darker, so that the
// nesting reads on either; the picture is drawn anew when the palette changes.
TEST_F(SpaceViewTest, TheMapFollowsThePalette)
{
    ShowMap();
    CSpaceMapWidget& map = *Space().Map();
    const int photos = NodeNamed(u"Photos");
    ASSERT_GE(photos, 0);
    ASSERT_GT(map.Layout().Nodes()[size_t(photos)].m_nChildren, 0u);
    const QRectF r = map.NodeRect(photos);
    for (const QColor window : {QColor(0x20, 0x22, 0x25), QColor(0xF0, 0xF0, 0xF0)}) {
        QPalette palette = map.palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, window.lightness() < 128 ? Qt::white : Qt::black);
        map.setPalette(palette);
        QApplication::processEvents();
        const QImage picture = map.grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        const QColor frame = picture.pixelColor(QPointF((r.left() + 1) * scale, r.center().y() * scale).toPoint());
        EXPECT_EQ(frame.name(), SpaceMapColorsOf(palette).m_frame.name()) << window.name().toStdString();
        if (window.lightness() < 128)
            EXPECT_GT(frame.lightness(), window.lightness() + 20);
        else
            EXPECT_LT(frame.lightness(), window.lightness() - 10);
    }
    // The desktop's palette, as a theme changes it: the map has none of its own.
    map.setPalette(QPalette());
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x22, 0x25));
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    QApplication::processEvents();
    const QImage picture = map.grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    const QColor frame = picture.pixelColor(QPointF((r.left() + 1) * scale, r.center().y() * scale).toPoint());
    QApplication::setPalette(before);
    EXPECT_EQ(frame.name(), SpaceMapColorsOf(dark).m_frame.name());
}
}  // namespace
