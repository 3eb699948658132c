// ディスクと照合...: the open catalog against its disk (found by the saved UUID in a fixture
// of the system's places), shown in the comparison window with a file of other content in
// its own colour; a disk that is not connected is a message.
#include "Archive.h"
#include "AtomicFile.h"
#include "CatalogStore.h"
#include "CommandIds.h"
#include "CompareCommand.h"
#include "CompareListModel.h"
#include "CompareTreeModel.h"
#include "CompareWindow.h"
#include "ContentHasher.h"
#include "DiffKindLook.h"
#include "FolderInfo.h"
#include "ScanFolder.h"
#include "VolumeFacts.h"
#include "ViewerFixture.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test works on a small album folder under m_dir, with hand-written system tables that place
// it on a disk. Nothing is really mounted, so the files can be read whatever Mount says. The usual
// order is Mount, Save, changes to the folder, Load, then RunVerify. A change made before Save
// would be hashed into the catalog and never show as a difference.
class VerifyTest : public CViewerTest {
protected:
    void SetUp() override
    {
        // The base creates m_pApp, which the last line of this method needs.
        CViewerTest::SetUp();
        m_paths.m_strMountInfo = m_dir / "mountinfo";
        m_paths.m_strByUuid = m_dir / "by-uuid";
        m_paths.m_strByLabel = m_dir / "by-label";
        m_paths.m_strUdevData = m_dir / "udev";
        m_paths.m_strSysBlock = m_dir / "sys";
        m_paths.m_bProbe = false;
        ASSERT_EQ(::mkdir(m_paths.m_strByUuid.c_str(), 0755), 0);
        // The link's name is the UUID and its target ends in sdc1, the device of the second row
        // written by Mount. The target need not exist for symlink to succeed.
        ASSERT_EQ(::symlink("../../sdc1", (m_paths.m_strByUuid + "/F00D-CAFE").c_str()), 0);
        ASSERT_EQ(::mkdir((m_dir / "mnt").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0755), 0);
        WriteFileBytes(m_folder + "/a.txt", "alpha");
        WriteFileBytes(m_folder + "/b.txt", "bravo");
        // The application gets the address of m_paths, a fixture member that outlives it: TearDown
        // ends the application before the members are destroyed.
        m_pApp->SetTestOptions({.m_pSystemPaths = &m_paths});
    }

    // Writes the whole table anew. The sda2 row is there in both cases; only the sdc1 row, mounted
    // at m_dir/mnt, depends on the argument.
    void Mount(bool mounted) const
    {
        std::string table = "30 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
        if (mounted)
            table += "42 30 8:33 / " + m_dir / "mnt" + " rw - ext4 /dev/sdc1 rw\n";
        WriteFileBytes(m_paths.m_strMountInfo, table);
    }

    // The folder saved with hashes and the facts of the fixture's disk.
    void Save() const
    {
        CFolderInfo root;
        CScanReport report;
        ScanFolder(root, m_folder, &report);
        CCatalogExtras extras;
        extras.m_facts.emplace();
        extras.m_facts->Set(std::string(VOLUME_UUID), "F00D-CAFE");
        extras.m_facts->Set(std::string(VOLUME_LABEL), "Backup");
        // The path is relative to the mount point: mnt from the table plus /album gives m_folder.
        extras.m_facts->Set(std::string(VOLUME_PATH), "/album");
        extras.m_hashes = HashContents(root, m_folder);
        CAtomicFile file(m_catalog);
        CArchive ar(file.Descriptor(), CArchive::store, m_catalog, 4096);
        StoreCatalog(ar, {report.m_folders, report.m_files}, root, &extras);
        ar.Flush();
        // Flush has to come first, so that nothing is left in the archive when the file is
        // committed.
        file.Commit();
    }

    // One byte of b.txt other, its time put back.
    void ChangeAByte() const
    {
        // The times are read before the write, which would alter them. The new text has the same
        // five bytes in length, so size and time both match the catalog and only the hash can
        // tell.
        struct stat st;
        ASSERT_EQ(::stat((m_folder + "/b.txt").c_str(), &st), 0);
        WriteFileBytes(m_folder + "/b.txt", "brAvo");
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (m_folder + "/b.txt").c_str(), times, 0), 0);
    }

    // Starts the command, waits up to 20 seconds for the comparison to end and returns its window,
    // or null if none was opened.
    CCompareWindow* RunVerify()
    {
        EXPECT_TRUE(Route(ID_FILE_VERIFY));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pApp->Compare().IsRunning(); }, 20000));
        QTest::qWait(10);  // the queued hand-over
        return m_pApp->Compare().Window();
    }

    CSystemPaths m_paths;
    const std::string m_folder = m_dir / "mnt/album";
    const std::string m_catalog = m_dir / "album.qdx";
};

}  // namespace

TEST_F(VerifyTest, OtherContentShowsInItsOwnColour)
{
    Mount(true);
    Save();
    ChangeAByte();
    WriteFileBytes(m_folder + "/c.txt", "charlie");
    EXPECT_FALSE(Enabled(ID_FILE_VERIFY));  // nothing open yet
    Load(m_catalog);
    ASSERT_TRUE(Enabled(ID_FILE_VERIFY));
    CCompareWindow* window = RunVerify();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(m_prompts.m_messages.empty()) << m_prompts.Texts().join(QLatin1Char('\n')).toStdString();
    // The added file is c.txt and the one with other content is b.txt.
    EXPECT_EQ(window->FolderModel()->index(0, 0).data().toString(), QStringLiteral("\\  (+1 !1)"));
    // "charlie" gives the 7 bytes. b.txt is not among the changed files, since its size and time
    // agree.
    EXPECT_EQ(window->SummaryText(), QStringLiteral("追加 1 (7 バイト)、削除 0 (0 バイト)、変更 0、移動 0、内容 1"));
    EXPECT_FALSE(window->SwapButton()->isEnabled());  // a disk has no side to swap with

    CCompareListModel& list = *window->ListModel();
    // The unchanged a.txt has no row.
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.index(0, CCompareListModel::NAME).data().toString(), QStringLiteral("b.txt"));
    EXPECT_EQ(list.index(0, CCompareListModel::KIND).data().toString(), QStringLiteral("内容"));
    const QColor colour = list.index(0, CCompareListModel::NAME).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_EQ(colour, DiffKindColor(DiffKind::content));
    for (const DiffKind other : {DiffKind::added, DiffKind::removed, DiffKind::changed, DiffKind::moved})
        EXPECT_NE(colour, DiffKindColor(other));
    // Readable on light and dark lists alike.
    for (const QColor base :
         {QColor(Qt::white), QColor(0x20, 0x20, 0x20), QGuiApplication::palette().color(QPalette::Base)})
        EXPECT_GE(ContrastRatio(DiffKindColor(DiffKind::content, base), base), MIN_TEXT_CONTRAST)
            << base.name().toStdString();
    EXPECT_EQ(list.index(1, CCompareListModel::KIND).data().toString(), QStringLiteral("追加"));
}

TEST_F(VerifyTest, ADiskThatIsNotConnectedIsAMessage)
{
    Mount(false);
    Save();
    Load(m_catalog);
    EXPECT_EQ(RunVerify(), nullptr);
    // Label and UUID come from the facts that Save stored in the catalog.
    EXPECT_EQ(m_prompts.Texts(),
              QStringList{QStringLiteral("ディスク「Backup」(UUID F00D-CAFE) が接続されていません")});
}
