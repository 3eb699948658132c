// 開く and フォルダを開く in the file list's and the tree's context menus: the real file or
// folder on the open catalog's disk while that disk is there (here a catalog whose disk has
// no UUID or label, found by its saved folder), greyed when it is not. The desktop's opening
// is caught by a handler of file URLs.
#include "Archive.h"
#include "AtomicFile.h"
#include "CatalogExtras.h"
#include "CatalogStore.h"
#include "CommandIds.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "ScanFolder.h"
#include "ViewerFixture.h"

#include <QDesktopServices>
#include <QUrl>

#include <sys/stat.h>

namespace {

// What the desktop was asked to open.
class CUrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList m_opened;
public slots:
    void Open(const QUrl& url) { m_opened << url.toLocalFile(); }
};

class OpenOnDiskTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((m_folder + "/Docs").c_str(), 0755), 0);
        WriteFileBytes(m_folder + "/Docs/a.txt", "alpha");
        WriteFileBytes(m_folder + "/Docs/b.txt", "bravo");
        CFolderInfo root;
        CScanReport report;
        ScanFolder(root, m_folder, &report);
        CCatalogExtras extras;
        extras.m_facts.emplace().Set(std::string(VOLUME_TARGET), m_folder);
        CAtomicFile file(m_catalog);
        CArchive ar(file.Descriptor(), CArchive::store, m_catalog, 4096);
        StoreCatalog(ar, {report.m_folders, report.m_files}, root, &extras);
        ar.Flush();
        file.Commit();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "Open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        CViewerTest::TearDown();
    }

    CUrlCatcher m_catcher;
    const std::string m_folder = m_dir / "disk";
    const std::string m_catalog = m_dir / "disk.qdx";
};

}  // namespace

TEST_F(OpenOnDiskTest, TheListAndTheTreeOpenTheRealEntry)
{
    Load(m_catalog);
    SelectFolder({"Docs"});
    CQuorrinView* list = Frame().ListView();
    list->setFocus();
    list->clearSelection();
    // b.txt, wherever the scan's order put it.
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data().toString() == QStringLiteral("b.txt"))
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(Route(ID_OPEN_ON_DISK));
    ASSERT_TRUE(Route(ID_OPEN_FOLDER_ON_DISK));
    EXPECT_EQ(m_catcher.m_opened, (QStringList{QString::fromStdString(m_folder + "/Docs/b.txt"),
                                               QString::fromStdString(m_folder + "/Docs")}));

    m_catcher.m_opened.clear();
    Frame().LeftView()->setFocus();
    ASSERT_TRUE(Route(ID_OPEN_ON_DISK));
    ASSERT_TRUE(Route(ID_OPEN_FOLDER_ON_DISK));
    EXPECT_EQ(m_catcher.m_opened,
              (QStringList{QString::fromStdString(m_folder + "/Docs"), QString::fromStdString(m_folder)}));

    // A file gone from the disk, then the whole disk: nothing to open, greyed.
    list->setFocus();
    ASSERT_EQ(::unlink((m_folder + "/Docs/b.txt").c_str()), 0);
    EXPECT_FALSE(Enabled(ID_OPEN_ON_DISK));
    EXPECT_TRUE(Enabled(ID_OPEN_FOLDER_ON_DISK));
    ASSERT_EQ(::rename(m_folder.c_str(), (m_dir / "elsewhere").c_str()), 0);
    EXPECT_FALSE(Enabled(ID_OPEN_FOLDER_ON_DISK));
    Frame().LeftView()->setFocus();
    EXPECT_FALSE(Enabled(ID_OPEN_ON_DISK));
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

#include "OpenOnDiskTest.moc"
