// The library window's 状態 column: 接続中 and the mount point while the disk a catalog was
// saved from is mounted (found by its UUID through the mount table), nothing once it is
// unplugged, 見つかりません for a catalog file that was not there.

#include "LibraryModel.h"
#include "TempDir.h"
#include "TestTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(LibraryStateColumn, SaysWhereTheDiskIsMountedWhileItIs)
{
    CTempDir dir;
    CSystemPaths paths;
    paths.m_strMountInfo = dir / "mountinfo";
    paths.m_strByUuid = dir / "by-uuid";
    paths.m_strByLabel = dir / "by-label";
    paths.m_bProbe = false;
    ASSERT_EQ(::mkdir(paths.m_strByUuid.c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../../sdc1", (paths.m_strByUuid + "/F00D-CAFE").c_str()), 0);
    const std::string mount = dir / "mnt";

    CLibraryCatalog onDisk;
    onDisk.m_id = 1;
    onDisk.m_strVolumeUuid = "F00D-CAFE";
    CLibraryCatalog other = onDisk;
    other.m_id = 2;
    other.m_strVolumeUuid = "0000-1111";
    CLibraryCatalog gone = onDisk;
    gone.m_id = 3;
    gone.m_bMissing = true;
    CLibraryCatalog unknown;  // saved before volume facts: no UUID
    unknown.m_id = 4;

    CLibraryModel model;
    model.SetSystemPaths(paths);
    const auto state = [&](int row) {
        return model.data(model.index(row, CLibraryModel::COL_STATE)).toString().toStdString();
    };
    EXPECT_EQ(model.headerData(CLibraryModel::COL_STATE, Qt::Horizontal).toString().toStdString(), "状態");

    WriteFileBytes(paths.m_strMountInfo,
                   "30 1 8:2 / / rw - ext4 /dev/sda2 rw\n42 30 8:33 / " + mount + " rw - ext4 /dev/sdc1 rw\n");
    model.Reset({onDisk, other, gone, unknown});
    EXPECT_EQ(state(0), "接続中 " + mount);
    EXPECT_EQ(state(1), "");
    EXPECT_EQ(state(2), "見つかりません");
    EXPECT_EQ(state(3), "");

    WriteFileBytes(paths.m_strMountInfo, "30 1 8:2 / / rw - ext4 /dev/sda2 rw\n");  // unplugged
    model.Reset({onDisk});
    EXPECT_EQ(state(0), "");
}

}  // namespace
