// The library takes a catalog with an extension block after its tree as it takes one
// without: the header's totals, the file's size, and no refusal for the bytes after the tree.

#include "Archive.h"
#include "CatalogLibrary.h"
#include "ExtensionBlock.h"
#include "LibraryTestFiles.h"

#include <gtest/gtest.h>

TEST(CatalogLibrary, AddTakesACatalogWithAnExtensionBlock)
{
    CTempDir dir;
    WriteCatalog(dir / "bare.qdx", 3);
    const std::string tree = ReadFileBytes(dir / "bare.qdx");
    // A block much longer than the tree: hash states for many more files than it has would
    // be damage to a reader of the tree, never a reason to refuse the file.
    CCatalogExtras extras;
    extras.m_facts.emplace().Set(std::string(VOLUME_LABEL), "Backup");
    extras.m_hashes.emplace().m_states.assign(5000, HashState::none);
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteBytes({reinterpret_cast<const uint8_t*>(tree.data()), tree.size()});
        WriteExtensionBlock(ar, extras);
        ar.Flush();
    }
    WriteFileBytes(dir / "with.qdx", std::string(bytes.begin(), bytes.end()));
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library) << Utf8(error);
    const auto added = library->Add(dir / "with.qdx", {}, error);
    ASSERT_TRUE(added) << Utf8(error);
    EXPECT_EQ(added->m_folderCount, 3);
    EXPECT_EQ(added->m_fileCount, 3);
    EXPECT_EQ(added->m_fileSize, int64_t(bytes.size()));
}
