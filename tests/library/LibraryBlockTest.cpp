// The library takes a catalog with an extension block after its tree as it takes one
// without (the header's totals, the file's size, no refusal for the bytes after the tree),
// and keeps the block's volume facts per entry: UUID, label, capacity and free space, read
// from the file's end, again when the file changes, gone with the entry. A library of the
// schema before gains their table.

#include "Archive.h"
#include "CatalogLibrary.h"
#include "ExtensionBlock.h"
#include "LibraryTestFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A catalog of three folders at path, with a block of these facts after it (none: bare).
void WriteWithFacts(const std::string& path, const std::optional<CVolumeFacts>& facts, size_t hashStates = 0)
{
    WriteCatalog(path, 3);
    if (!facts && hashStates == 0)
        return;
    const std::string tree = ReadFileBytes(path);
    CCatalogExtras extras;
    extras.m_facts = facts;
    if (hashStates > 0)
        extras.m_hashes.emplace().m_states.assign(hashStates, HashState::none);
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteBytes({reinterpret_cast<const uint8_t*>(tree.data()), tree.size()});
        WriteExtensionBlock(ar, extras);
        ar.Flush();
    }
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

CVolumeFacts Facts(const std::string& uuid, const std::string& label, const std::string& capacity)
{
    CVolumeFacts facts;
    facts.Set(std::string(VOLUME_UUID), uuid);
    facts.Set(std::string(VOLUME_LABEL), label);
    facts.Set(std::string(VOLUME_CAPACITY), capacity);
    facts.Set(std::string(VOLUME_FREE), "1000");
    return facts;
}

int64_t Count(const std::string& folder, const char* sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(CCatalogLibrary::DatabasePath(folder).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK);
    const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

void Exec(const std::string& folder, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(CCatalogLibrary::DatabasePath(folder).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A later time for a rewritten file, so that a refresh sees it changed.
void Touch(const std::string& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

TEST(CatalogLibrary, AddTakesACatalogWithAnExtensionBlock)
{
    CTempDir dir;
    // A block much longer than the tree: hash states for many more files than it has are
    // damage to a reader of the tree, never a reason to refuse the file.
    WriteWithFacts(dir / "with.qdx", Facts("F00D-CAFE", "Backup", "5000000"), 5000);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library) << Utf8(error);
    const auto added = library->Add(dir / "with.qdx", {}, error);
    ASSERT_TRUE(added) << Utf8(error);
    EXPECT_EQ(added->m_folderCount, 3);
    EXPECT_EQ(added->m_fileCount, 3);
    struct stat st;
    ASSERT_EQ(::stat((dir / "with.qdx").c_str(), &st), 0);
    EXPECT_EQ(added->m_fileSize, st.st_size);
    EXPECT_EQ(added->m_strVolumeUuid, "F00D-CAFE");
    EXPECT_EQ(added->m_strVolumeLabel, "Backup");
    EXPECT_EQ(added->m_volumeCapacity, 5000000);
    EXPECT_EQ(added->m_volumeFree, 1000);
}

// The facts follow the file: read again when it changes, gone when it has none, gone with
// the entry.
TEST(CatalogLibrary, VolumeFactsFollowTheFile)
{
    CTempDir dir;
    const std::string path = dir / "disk.qdx";
    WriteWithFacts(path, Facts("1111-AAAA", "写真", "not a number"));
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    const auto added = library->Add(path, {}, error);
    ASSERT_TRUE(added) << Utf8(error);
    EXPECT_EQ(added->m_strVolumeLabel, "写真");
    EXPECT_EQ(added->m_volumeCapacity, -1);

    WriteWithFacts(path, Facts("2222-BBBB", "Other", "77"));
    Touch(path, 1800000000);
    ASSERT_TRUE(library->Refresh(error)) << Utf8(error);
    auto entry = library->Catalog(added->m_id, error);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_strVolumeUuid, "2222-BBBB");
    EXPECT_EQ(entry->m_volumeCapacity, 77);

    WriteWithFacts(path, std::nullopt);
    Touch(path, 1900000000);
    ASSERT_TRUE(library->Refresh(error));
    entry = library->Catalog(added->m_id, error);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_strVolumeUuid, "");
    EXPECT_EQ(entry->m_volumeCapacity, -1);
    EXPECT_EQ(Count(dir / "lib", "SELECT count(*) FROM catalog_volume"), 0);

    WriteWithFacts(path, Facts("3333-CCCC", "Third", "1"));
    ASSERT_TRUE(library->Add(path, {}, error));
    EXPECT_EQ(Count(dir / "lib", "SELECT count(*) FROM catalog_volume"), 1);
    ASSERT_TRUE(library->Remove(added->m_id, error));
    EXPECT_EQ(Count(dir / "lib", "SELECT count(*) FROM catalog_volume"), 0);
}

// A library of the schema before the facts: opened, it gains their table and keeps its
// entries; an entry gets its facts when its file is read again.
TEST(CatalogLibrary, EarlierSchemaGainsTheVolumeTable)
{
    CTempDir dir;
    const std::string path = dir / "disk.qdx";
    WriteWithFacts(path, Facts("1111-AAAA", "Disk", "10"));
    std::u16string error;
    {
        auto library = CCatalogLibrary::Open(dir / "lib", error);
        ASSERT_TRUE(library);
        ASSERT_TRUE(library->Add(path, {}, error));
    }
    Exec(dir / "lib", "DROP TRIGGER catalog_volume_gone; DROP TABLE catalog_volume; PRAGMA user_version = 2");
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library) << Utf8(error);
    EXPECT_EQ(Count(dir / "lib", "PRAGMA user_version"), CCatalogLibrary::SCHEMA_VERSION);
    auto entries = library->Catalogs(error);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].m_strVolumeUuid, "");
    ASSERT_TRUE(library->Add(path, {}, error));
    entries = library->Catalogs(error);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].m_strVolumeUuid, "1111-AAAA");
}
