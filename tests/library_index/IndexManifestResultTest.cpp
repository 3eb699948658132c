// The index's manifest is replaced only when it is a regular file: a manifest that is a link
// to a device makes the update fail with its reason, and the device stays a device.
#include "IndexManifest.h"
#include "LibraryFixture.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace libraryfixture;

// As root nothing else would stop the rename over the device; a device node of the test's
// own stands in for /dev/null (reading it gives an empty, hence damaged, manifest).
TEST(IndexManifestResult, ALinkToADeviceIsRefusedAndTheDeviceStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    CTempDir dir;
    std::u16string error;
    std::unique_ptr<CCatalogLibrary> library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library) << std::string(error.begin(), error.end());
    std::mt19937 rng(3);
    WriteRandomCatalog(dir / "c.qdx", rng, 50);
    library->Add(dir / "c.qdx", {}, error);
    const std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
    ASSERT_TRUE(Reindex(library->Folder(), catalogs).m_strError.empty());

    const std::string manifest = ManifestPath(IndexFolder(library->Folder()));
    const std::string device = dir / "null";
    const dev_t nullDevice = makedev(1, 3);
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, nullDevice), 0);
    ASSERT_EQ(::unlink(manifest.c_str()), 0);
    ASSERT_EQ(::symlink(device.c_str(), manifest.c_str()), 0);

    const CIndexUpdateOutcome outcome = Reindex(library->Folder(), catalogs, true);
    EXPECT_NE(outcome.m_strError.find(u"/index/manifest"), std::u16string::npos);
    struct stat st;
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, nullDevice);
    ASSERT_EQ(::lstat(manifest.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
