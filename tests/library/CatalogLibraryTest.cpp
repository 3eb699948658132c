// The list of catalogs: what Add reads and keeps, replacing by label, labels and notes,
// watched folders, and what the database refuses.
#include "CatalogLibrary.h"
#include "LibraryTestFiles.h"
#include "TestTree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// EXPECT, not ASSERT, because the function returns a value; on failure the caller gets the null
// pointer. The error is narrowed unit by unit, good enough for ASCII in a failure message.
std::unique_ptr<CCatalogLibrary> OpenLibrary(const std::string& folder)
{
    std::u16string error;
    auto library = CCatalogLibrary::Open(folder, error);
    EXPECT_TRUE(library) << std::string(error.begin(), error.end());
    return library;
}

// Labels in the order Catalogs gives them, not sorted here, so comparing the result checks the
// library's order too.
std::vector<std::u16string> Labels(CCatalogLibrary& library)
{
    std::u16string error;
    std::vector<std::u16string> labels;
    for (const CLibraryCatalog& c : library.Catalogs(error))
        labels.push_back(c.m_strLabel);
    // An empty list could also mean a failed read; only the error tells the two apart.
    EXPECT_TRUE(error.empty());
    return labels;
}

}  // namespace

TEST(CatalogLibrary, AddReadsTheHeaderAndNamesTheEntryAfterItsFile)
{
    CTempDir dir;
    WriteCatalog(dir / "Disk 1.qdx", 3);
    auto library = OpenLibrary(dir / "lib");
    std::u16string error;
    // With no label in the options, the file's name without its extension becomes the label.
    const auto added = library->Add(dir / "Disk 1.qdx", {}, error);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->m_strLabel, u"Disk 1");
    EXPECT_EQ(added->m_folderCount, 3);
    EXPECT_EQ(added->m_fileCount, 3);
    EXPECT_EQ(added->m_strPath, dir / "Disk 1.qdx");
    struct stat st;
    ASSERT_EQ(::stat((dir / "Disk 1.qdx").c_str(), &st), 0);
    EXPECT_EQ(added->m_fileSize, st.st_size);
    // Whole seconds only; the nanoseconds of the file's time are not kept.
    EXPECT_EQ(added->m_savedTime, st.st_mtim.tv_sec);
    EXPECT_TRUE(added->m_strSavedFolder.empty());
    EXPECT_FALSE(added->m_bMissing);
    // A zero-length file is an empty catalog, as the viewer takes it.
    WriteFileBytes(dir / "empty.qdx", "");
    const auto empty = library->Add(dir / "empty.qdx", {}, error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->m_fileCount, 0);
}

TEST(CatalogLibrary, AddRefusesWhatIsNoCatalogAndChangesNothing)
{
    CTempDir dir;
    WriteFileBytes(dir / "short.qdx", "12345");
    // Sixteen bytes and more, but totals no file of this size can hold (and negative ones).
    WriteFileBytes(dir / "text.qdx", "These are notes, not a catalog.\n");
    // Sixteen 0xFF bytes read as -1 for a signed integer of any width; the 200 bytes behind them
    // keep the file from being refused merely as too short.
    WriteFileBytes(dir / "negative.qdx", std::string(16, '\xFF') + std::string(200, 'x'));
    ::mkdir((dir / "folder.qdx").c_str(), 0755);
    auto library = OpenLibrary(dir / "lib");
    for (const char* name : {"short.qdx", "text.qdx", "negative.qdx", "folder.qdx", "absent.qdx"}) {
        // A fresh string for each name, so a message left by the one before cannot pass the check
        // below.
        std::u16string error;
        EXPECT_FALSE(library->Add(dir / name, {}, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_TRUE(Labels(*library).empty());
}

TEST(CatalogLibrary, ReCatalogingADiskReplacesItsEntryAndKeepsItsNote)
{
    CTempDir dir;
    WriteCatalog(dir / "old.qdx", 1);
    WriteCatalog(dir / "new.qdx", 5);
    auto library = OpenLibrary(dir / "lib");
    std::u16string error;
    CLibraryAddOptions options;
    // The label is what ties the two files together: their paths differ, yet the second Add finds
    // the first one's entry.
    options.label = u"写真ディスク";
    options.savedFolder = "/media/photos";
    const auto first = library->Add(dir / "old.qdx", options, error);
    ASSERT_TRUE(first);
    ASSERT_TRUE(library->SetNote(first->m_id, u"棚の二段目", error));
    // Unset means "not given", so the entry keeps the folder stored by the first Add.
    options.savedFolder.reset();
    const auto second = library->Add(dir / "new.qdx", options, error);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_id, first->m_id);
    EXPECT_EQ(second->m_strNote, u"棚の二段目");
    EXPECT_EQ(second->m_strSavedFolder, "/media/photos");
    EXPECT_EQ(second->m_strPath, dir / "new.qdx");
    EXPECT_EQ(second->m_folderCount, 5);
    EXPECT_EQ(Labels(*library).size(), 1u);
    // Adding the same file again (no label given) keeps the label it has.
    const auto again = library->Add(dir / "new.qdx", {}, error);
    ASSERT_TRUE(again);
    // Found by its path this time. Taken as a new file it would be called "new" and the list would
    // hold two entries.
    EXPECT_EQ(again->m_strLabel, u"写真ディスク");
    EXPECT_EQ(Labels(*library).size(), 1u);
}

TEST(CatalogLibrary, LabelsAreUniqueAndTheListIsInLabelOrder)
{
    CTempDir dir;
    for (const char* name : {"b.qdx", "a.qdx", "c.qdx"})
        WriteCatalog(dir / name, 1);
    auto library = OpenLibrary(dir / "lib");
    std::u16string error;
    // In the order of adding, not of labels: ids[0] is b, ids[1] is a, ids[2] is c.
    std::vector<int64_t> ids;
    for (const char* name : {"b.qdx", "a.qdx", "c.qdx"})
        ids.push_back(library->Add(dir / name, {}, error)->m_id);
    EXPECT_EQ(Labels(*library), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // "c" belongs to ids[2], so the rename is refused, and the list further down shows that b was
    // still free to become "0".
    EXPECT_FALSE(library->SetLabel(ids[0], u"c", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(library->SetLabel(ids[0], u"", error));
    error.clear();
    ASSERT_TRUE(library->SetLabel(ids[0], u"0", error));
    EXPECT_EQ(Labels(*library), (std::vector<std::u16string>{u"0", u"a", u"c"}));
    ASSERT_TRUE(library->Remove(ids[1], error));
    // Removing an id that is no longer there is a failure, not a silent success.
    EXPECT_FALSE(library->Remove(ids[1], error));
    EXPECT_EQ(Labels(*library), (std::vector<std::u16string>{u"0", u"c"}));
    // An id is never given again, even after the newest entry was removed.
    ASSERT_TRUE(library->Remove(ids[2], error));
    // A plain SQLite rowid is one more than the largest in the table, so it would hand out the
    // removed number again here.
    EXPECT_GT(library->Add(dir / "c.qdx", {}, error)->m_id, ids[2]);
}

TEST(CatalogLibrary, WatchedFoldersFollowTheirFiles)
{
    CTempDir dir;
    ::mkdir((dir / "shelf").c_str(), 0755);
    WriteCatalog(dir / "shelf/one.qdx", 1);
    WriteCatalog(dir / "shelf/two.qdx", 2);
    // Must not turn up as "notes" in the lists below.
    WriteFileBytes(dir / "shelf/notes.txt", "not a catalog");
    WriteCatalog(dir / "one.qdx", 1);
    auto library = OpenLibrary(dir / "lib");
    std::u16string error;
    // Added before the folder is watched, so this entry holds the plain label and the watched file
    // has to take "one (2)".
    ASSERT_TRUE(library->Add(dir / "one.qdx", {}, error));  // by hand, label "one"
    ASSERT_TRUE(library->AddWatchFolder(dir / "shelf", error));
    // The watched one.qdx does not take over the entry of the same label: it gets its own.
    EXPECT_EQ(Labels(*library), (std::vector<std::u16string>{u"one", u"one (2)", u"two"}));

    ::unlink((dir / "shelf/two.qdx").c_str());
    WriteCatalog(dir / "shelf/three.qdx", 3);
    WriteCatalog(dir / "shelf/one.qdx", 4);  // changed: counts are read again
    ::unlink((dir / "one.qdx").c_str());     // added by hand: kept, marked missing
    // Against the list before: three.qdx is the one added, two.qdx the one removed, and the
    // hand-added one.qdx the one missing. The rewritten shelf/one.qdx counts as none of these.
    const auto refresh = library->Refresh(error);
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->m_added, 1);
    EXPECT_EQ(refresh->m_removed, 1);
    EXPECT_EQ(refresh->m_missing, 1);
    // The missing entry still holds "one", so the watched file does not move up to the
    // free-looking name.
    EXPECT_EQ(Labels(*library), (std::vector<std::u16string>{u"one", u"one (2)", u"three"}));
    EXPECT_TRUE(library->FindByLabel(u"one", error)->m_bMissing);
    EXPECT_EQ(library->FindByLabel(u"one (2)", error)->m_folderCount, 4);
    // A second look finds the list as it says: the revision stays, so windows need not read
    // it again (nor start anything on a change).
    const int64_t revision = library->Revision(error);
    ASSERT_TRUE(library->Refresh(error));
    EXPECT_EQ(library->Revision(error), revision);

    ASSERT_TRUE(library->RemoveWatchFolder(dir / "shelf", error));
    // Both shelf entries go with their folder; the one added by hand stays, though its file is
    // missing.
    EXPECT_EQ(Labels(*library), (std::vector<std::u16string>{u"one"}));
    EXPECT_FALSE(library->RemoveWatchFolder(dir / "shelf", error));
    error.clear();
    // This file was unlinked above, so the path names nothing by now and cannot be watched.
    EXPECT_FALSE(library->AddWatchFolder(dir / "one.qdx", error));
}

TEST(CatalogLibrary, AnUnpluggedWatchedFolderLeavesItsEntriesMissingNotRemoved)
{
    CTempDir dir;
    ::mkdir((dir / "disk").c_str(), 0755);
    WriteCatalog(dir / "disk/a.qdx", 1);
    auto library = OpenLibrary(dir / "lib");
    std::u16string error;
    ASSERT_TRUE(library->AddWatchFolder(dir / "disk", error));
    ::rename((dir / "disk").c_str(), (dir / "away").c_str());
    // Here the folder itself is gone, unlike the test above, where a file vanished from a folder
    // still present and its entry was removed.
    ASSERT_TRUE(library->Refresh(error));
    ASSERT_EQ(Labels(*library).size(), 1u);
    EXPECT_TRUE(library->FindByLabel(u"a", error)->m_bMissing);
}

TEST(CatalogLibrary, SchemaVersionIsWrittenAndANewerOneRefused)
{
    CTempDir dir;
    // Opening creates the database; reset closes it again before the raw connection below changes
    // it.
    OpenLibrary(dir.Path()).reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(CCatalogLibrary::DatabasePath(dir.Path()).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), CCatalogLibrary::SCHEMA_VERSION);
    // sqlite3_close refuses with SQLITE_BUSY while a statement is open, so this comes first.
    sqlite3_finalize(s);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::u16string error;
    EXPECT_FALSE(CCatalogLibrary::Open(dir.Path(), error));
    // The message has to name the version found, 99, not just say that opening failed.
    EXPECT_NE(error.find(u"99"), std::u16string::npos);
    // Not a database at all.
    CTempDir other;
    // SQLite recognises its files by a fixed header, which 4096 times 'x' lacks.
    WriteFileBytes(CCatalogLibrary::DatabasePath(other.Path()), std::string(4096, 'x'));
    error.clear();
    EXPECT_FALSE(CCatalogLibrary::Open(other.Path(), error));
    EXPECT_FALSE(error.empty());
}

TEST(CatalogLibrary, DefaultFolderFollowsXdgDataHome)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the text getenv points to. Later on, saved is
    // only tested for null.
    const std::string keep = saved ? saved : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(CCatalogLibrary::DefaultFolder(), "/data/x/quorrin");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the base directory rules say
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(CCatalogLibrary::DefaultFolder(), "/home/u/.local/share/quorrin");
    ::setenv("HOME", home.c_str(), 1);
    // Unset and empty are different states, so a variable that was not there is removed again, and
    // later tests in this process see the environment as it was.
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}
