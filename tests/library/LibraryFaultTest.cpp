// The list against what users' machines do to it: a watched disk unplugged and plugged in
// again, a FIFO named *.qdx, another program holding the write lock, a library this user
// may not write, a full disk, and a database whose schema version no program wrote.
#include "CatalogLibrary.h"
#include "InChild.h"
#include "LibraryStrings.h"
#include "LibraryTestFiles.h"
#include "NameCodec.h"
#include "TestTree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Contains(const std::u16string& text, const std::u16string& part)
{
    return text.find(part) != std::u16string::npos;
}

std::unique_ptr<CCatalogLibrary> OpenLibrary(const std::string& folder)
{
    std::u16string error;
    auto library = CCatalogLibrary::Open(folder, error);
    EXPECT_TRUE(library) << Utf8(error);
    return library;
}

// A second connection to the library's database, as another program has it.
class CRawDatabase {
public:
    explicit CRawDatabase(const std::string& folder)
    {
        sqlite3_open(CCatalogLibrary::DatabasePath(folder).c_str(), &m_db);
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~CRawDatabase() { sqlite3_close(m_db); }
    int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }
    int64_t Int(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr);
        const int64_t value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : INT64_MIN;
        sqlite3_finalize(s);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

// Each entry as "label|note|missing", in the library's order.
std::string Entries(CCatalogLibrary& library)
{
    std::u16string error;
    std::string text;
    for (const CLibraryCatalog& c : library.Catalogs(error))
        text += Utf8(c.m_strLabel) + "|" + Utf8(c.m_strNote) + "|" + (c.m_bMissing ? "missing" : "here") + "\n";
    return error.empty() ? text : "error: " + Utf8(error);
}

// A watched folder "shelf" holding a.qdx and b.qdx (and, with other, a file besides), the
// entry of a relabelled and the one of b given a note: what an unplugged disk must keep.
struct CShelf {
    CTempDir dir;
    std::string shelf = dir / "shelf";
    std::unique_ptr<CCatalogLibrary> library;

    explicit CShelf(bool other)
    {
        ::mkdir(shelf.c_str(), 0755);
        WriteCatalog(shelf + "/a.qdx", 1);
        WriteCatalog(shelf + "/b.qdx", 2);
        if (other)
            WriteFileBytes(shelf + "/notes.txt", "not a catalog");
        library = OpenLibrary(dir / "lib");
        std::u16string error;
        EXPECT_TRUE(library->AddWatchFolder(shelf, error)) << Utf8(error);
        EXPECT_TRUE(library->SetLabel(library->FindByLabel(u"a", error)->m_id, u"写真", error));
        EXPECT_TRUE(library->SetNote(library->FindByLabel(u"b", error)->m_id, u"棚の二段目", error));
    }
    CLibraryRefresh Refresh()
    {
        std::u16string error;
        const auto outcome = library->Refresh(error);
        EXPECT_TRUE(outcome) << Utf8(error);
        return outcome.value_or(CLibraryRefresh());
    }
};

const char* const BOTH_HERE = "b|棚の二段目|here\n写真||here\n";
const char* const BOTH_MISSING = "b|棚の二段目|missing\n写真||missing\n";

}  // namespace

TEST(LibraryUnplug, AnEmptiedWatchedFolderKeepsItsEntriesUntilItsCatalogsAreBack)
{
    CShelf s(false);
    ASSERT_EQ(Entries(*s.library), BOTH_HERE);
    // The disk's folder is there but holds nothing: a mount point with the disk away.
    ::mkdir((s.dir / "aside").c_str(), 0755);
    for (const char* name : {"a.qdx", "b.qdx"})
        ::rename((s.shelf + "/" + name).c_str(), (s.dir / "aside/" + name).c_str());
    EXPECT_EQ(s.Refresh().m_removed, 0);
    EXPECT_EQ(Entries(*s.library), BOTH_MISSING);
    for (const char* name : {"a.qdx", "b.qdx"})
        ::rename((s.dir / "aside/" + name).c_str(), (s.shelf + "/" + name).c_str());
    const CLibraryRefresh back = s.Refresh();
    EXPECT_EQ(back.m_added, 0);
    EXPECT_EQ(Entries(*s.library), BOTH_HERE);
}

// The folder's file system now against the one it was watched on, as the list notes it: the
// stored note is changed here, since a test cannot mount.
TEST(LibraryUnplug, AFolderOnAnotherFileSystemThanItWasWatchedOnRemovesNothing)
{
    struct Case {
        const char* what;
        const char* change;  // what the list says of the folder's file system when watched
    };
    for (const Case& c : {Case{"another device", "UPDATE watch_folder SET device = device + 1"},
                          Case{"a mount point then, not now", "UPDATE watch_folder SET mount_point = 1"}}) {
        SCOPED_TRACE(c.what);
        CShelf s(true);
        CRawDatabase raw(s.dir / "lib");
        const int64_t device = raw.Int("SELECT device FROM watch_folder");
        ASSERT_EQ(raw.Exec(c.change), SQLITE_OK);
        ::unlink((s.shelf + "/a.qdx").c_str());  // the folder still lists b.qdx and notes.txt
        EXPECT_EQ(s.Refresh().m_removed, 0);
        EXPECT_EQ(Entries(*s.library), "b|棚の二段目|here\n写真||missing\n");
        // On its own file system again, the folder that lists other files but not a.qdx
        // says it was removed.
        ASSERT_EQ(raw.Exec("UPDATE watch_folder SET device = " + std::to_string(device) + ", mount_point = 0"),
                  SQLITE_OK);
        EXPECT_EQ(s.Refresh().m_removed, 1);
        EXPECT_EQ(Entries(*s.library), "b|棚の二段目|here\n");
    }
}

// A disk that came back under another device number (plugged in another order) is known by
// its catalogs, all there: the list notes its file system anew, and removals count again.
TEST(LibraryUnplug, AFolderWithAllItsCatalogsIsKnownAgainOnANewDevice)
{
    CShelf s(true);
    CRawDatabase raw(s.dir / "lib");
    const int64_t device = raw.Int("SELECT device FROM watch_folder");
    ASSERT_EQ(raw.Exec("UPDATE watch_folder SET device = device + 1"), SQLITE_OK);
    s.Refresh();
    EXPECT_EQ(raw.Int("SELECT device FROM watch_folder"), device);
    ::unlink((s.shelf + "/a.qdx").c_str());
    EXPECT_EQ(s.Refresh().m_removed, 1);
}

// A real disk at a fixed mount point, where this process may mount (else skipped): a bind
// of a small file system's folder stands for the disk, so it can come back with its files.
TEST(LibraryUnplug, ADiskUnmountedAndMountedAgainKeepsItsEntriesLabelsAndNotes)
{
    CTempDir dir;
    const std::string disk = dir / "disk", point = dir / "point";
    ::mkdir(disk.c_str(), 0755);
    ::mkdir(point.c_str(), 0755);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "this process may not mount";
    const auto mountDisk = [&] { return ::mount(disk.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) == 0; };
    ASSERT_TRUE(mountDisk());
    WriteCatalog(disk + "/a.qdx", 1);
    WriteCatalog(disk + "/b.qdx", 2);
    auto library = OpenLibrary(dir / "lib");
    std::u16string error;
    ASSERT_TRUE(library->AddWatchFolder(point, error)) << Utf8(error);
    ASSERT_TRUE(library->SetLabel(library->FindByLabel(u"a", error)->m_id, u"写真", error));
    ASSERT_TRUE(library->SetNote(library->FindByLabel(u"b", error)->m_id, u"棚の二段目", error));
    ASSERT_EQ(::umount2(point.c_str(), MNT_DETACH), 0);
    // The bare mount point is not empty either: only its file system tells.
    WriteFileBytes(point + "/left behind.txt", "x");
    ASSERT_TRUE(library->Refresh(error)) << Utf8(error);
    EXPECT_EQ(Entries(*library), BOTH_MISSING);
    ASSERT_TRUE(mountDisk());
    ASSERT_TRUE(library->Refresh(error)) << Utf8(error);
    EXPECT_EQ(Entries(*library), BOTH_HERE);
    ::umount2(point.c_str(), MNT_DETACH);
    ::umount2(disk.c_str(), MNT_DETACH);
}

// A library watched before the file system was noted: its folders learn it once all their
// catalogs are seen, and meanwhile an emptied one keeps its entries.
TEST(LibraryUnplug, AFolderWatchedBeforeFileSystemsWereNotedLearnsItsOwn)
{
    CShelf s(false);
    s.library.reset();
    {
        // Back to the first schema, as a library of an earlier version has it.
        CRawDatabase raw(s.dir / "lib");
        ASSERT_EQ(raw.Exec("ALTER TABLE watch_folder DROP COLUMN device; ALTER TABLE watch_folder DROP COLUMN "
                           "mount_point; PRAGMA user_version = 1"),
                  SQLITE_OK);
    }
    s.library = OpenLibrary(s.dir / "lib");
    CRawDatabase raw(s.dir / "lib");
    EXPECT_EQ(raw.Int("SELECT device IS NULL FROM watch_folder"), 1);
    EXPECT_EQ(Entries(*s.library), BOTH_HERE);
    s.Refresh();
    struct stat st;
    ASSERT_EQ(::stat(s.shelf.c_str(), &st), 0);
    EXPECT_EQ(raw.Int("SELECT device FROM watch_folder"), int64_t(st.st_dev));
}

namespace {

std::string Lines(const std::vector<std::u16string>& texts)
{
    std::string lines;
    for (const std::u16string& t : texts)
        lines += Utf8(t) + "\n";
    return lines;
}

}  // namespace

// Nothing opens a FIFO named *.qdx for reading: that open would wait for a writer for ever,
// with the list's write lock held. It is left out and named; an entry whose file became one
// stays, missing; adding one is refused.
TEST(LibraryFifo, AFifoNamedQdxIsLeftOutAndNamedNeverWaitedFor)
{
    CTempDir dir;
    const std::string shelf = dir / "shelf";
    ::mkdir(shelf.c_str(), 0755);
    WriteCatalog(shelf + "/a.qdx", 1);
    WriteCatalog(shelf + "/b.qdx", 1);
    ASSERT_EQ(::mkfifo((shelf + "/pipe.qdx").c_str(), 0644), 0);
    const auto outcome = inchild::Run([&] {
        std::string text;
        std::u16string error;
        auto library = CCatalogLibrary::Open(dir / "lib", error);
        if (!library || !library->AddWatchFolder(shelf, error))
            return "error: " + Utf8(error);
        // b.qdx turns into a FIFO: its entry stays, missing.
        ::unlink((shelf + "/b.qdx").c_str());
        ::mkfifo((shelf + "/b.qdx").c_str(), 0644);
        const auto refresh = library->Refresh(error);
        text += refresh ? Lines(refresh->m_notes) : "error: " + Utf8(error) + "\n";
        text += Entries(*library);
        text += library->Add(shelf + "/pipe.qdx", {}, error) ? "added\n" : "refused: " + Utf8(error) + "\n";
        return text;
    });
    ASSERT_TRUE(outcome) << "the look at the folder did not end";
    const std::string notRegular = "を使えません: 通常のファイルではありません\n";
    EXPECT_EQ(*outcome,
              shelf + "/pipe.qdx " + notRegular + "a||here\nb||missing\nrefused: " + shelf + "/pipe.qdx " + notRegular);
}

// Another program holds the write lock (a long add, or one stopped in a debugger): opening
// and reading the list neither wait for it nor fail; the look at the files is left out with
// a note, and the list is the one last committed.
TEST(LibraryBusy, ReadingWhileAnotherProgramHoldsTheWriteLockShowsTheCommittedList)
{
    CTempDir dir;
    const std::string shelf = dir / "shelf";
    ::mkdir(shelf.c_str(), 0755);
    WriteCatalog(shelf + "/a.qdx", 1);
    {
        auto library = OpenLibrary(dir / "lib");
        std::u16string error;
        ASSERT_TRUE(library->AddWatchFolder(shelf, error));
    }
    auto opened = OpenLibrary(dir / "lib");  // one opened before the lock was taken, as a window's
    WriteCatalog(shelf + "/b.qdx", 1);       // new since: joins at the next look that is made
    CRawDatabase other(dir / "lib");
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; UPDATE catalog SET note = 'not committed'"), SQLITE_OK);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library) << Utf8(error);
    for (CCatalogLibrary* reader : {library.get(), opened.get()}) {
        const auto refresh = reader->Refresh(error, CCatalogLibrary::RefreshLock::tryOnly);
        ASSERT_TRUE(refresh) << Utf8(error);
        EXPECT_TRUE(refresh->m_bSkipped);
        EXPECT_EQ(Lines(refresh->m_notes), Utf8(LibraryRefreshSkippedBusy()) + "\n");
        EXPECT_EQ(Entries(*reader), "a||here\n");
    }
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    const auto refresh = library->Refresh(error, CCatalogLibrary::RefreshLock::tryOnly);
    ASSERT_TRUE(refresh) << Utf8(error);
    EXPECT_FALSE(refresh->m_bSkipped);
    EXPECT_EQ(refresh->m_added, 1);
    EXPECT_EQ(Entries(*opened), "a||here\nb||here\n");
}

// A library this user may not write (a folder of mode 555, a file of 444, as another user
// sees root's): it is read as last committed, also when another program has it open with
// commits still in its -wal; a look at the files is left out with a note, and a change is
// refused as such.
TEST(LibraryReadOnly, ALibraryThatMayNotBeWrittenIsReadAsLastCommitted)
{
    for (const bool openElsewhere : {false, true}) {
        SCOPED_TRACE(openElsewhere ? "open elsewhere, -wal and -shm there" : "closed, no -wal nor -shm");
        CTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);  // nobody may pass through
        const std::string lib = dir / "lib";
        WriteCatalog(dir / "a.qdx", 1);
        {
            auto library = OpenLibrary(lib);
            std::u16string error;
            ASSERT_TRUE(library->Add(dir / "a.qdx", {}, error));
        }
        std::unique_ptr<CRawDatabase> writer;
        if (openElsewhere) {
            writer = std::make_unique<CRawDatabase>(lib);
            ASSERT_EQ(writer->Exec("UPDATE catalog SET note = 'in the wal'"), SQLITE_OK);
        }
        ::chmod(CCatalogLibrary::DatabasePath(lib).c_str(), 0444);
        ::chmod(lib.c_str(), 0555);
        const auto outcome = inchild::RunAsOtherUser([&] {
            std::u16string error;
            auto library = CCatalogLibrary::Open(lib, error);
            if (!library)
                return "not opened: " + Utf8(error);
            std::string text = library->ReadOnly() ? "read-only\n" : "writable\n";
            const auto refresh = library->Refresh(error, CCatalogLibrary::RefreshLock::tryOnly);
            text += refresh ? Lines(refresh->m_notes) : "error: " + Utf8(error) + "\n";
            text += Entries(*library);
            text +=
                library->SetNote(library->FindByLabel(u"a", error)->m_id, u"x", error) ? "noted\n" : Utf8(error) + "\n";
            return text;
        });
        ::chmod(lib.c_str(), 0755);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, "read-only\n" + Utf8(LibraryRefreshSkippedReadOnly()) + "\na|" +
                                (openElsewhere ? "in the wal" : "") + "|here\n" +
                                Utf8(LibraryDatabaseError(SQLITE_READONLY, 0, {})) + "\n");
    }
}

// A full disk is named as such, whichever way SQLite sees it: a write that finds no room,
// or the shared memory file that cannot grow (an I/O error with ENOSPC behind it). The list
// can still be read as last written; a change is refused with that reason.
TEST(LibraryFullDisk, AFullDiskIsNamedAndTheListStillRead)
{
    const std::u16string full = u"ディスクの空き容量が足りません";
    EXPECT_TRUE(Contains(LibraryDatabaseError(SQLITE_FULL, 0, "database or disk is full"), full));
    EXPECT_TRUE(Contains(LibraryDatabaseError(SQLITE_IOERR_SHMSIZE, ENOSPC, "disk I/O error"), full));
    EXPECT_TRUE(Contains(LibraryDatabaseError(SQLITE_IOERR_WRITE, ENOSPC, "disk I/O error"), full));
    EXPECT_TRUE(Contains(LibraryDatabaseError(SQLITE_IOERR_READ, EIO, "disk I/O error"), u"disk I/O error"));
    EXPECT_FALSE(Contains(LibraryDatabaseError(SQLITE_CONSTRAINT, ENOSPC, "constraint failed"), full));

    CTempDir dir;
    CSmallDisk disk(dir / "disk", "512k");
    if (!disk.Mounted())
        GTEST_SKIP() << "this process may not mount";
    const std::string lib = dir / "disk/lib";
    WriteCatalog(dir / "a.qdx", 1);
    WriteCatalog(dir / "b.qdx", 1);
    {
        auto library = OpenLibrary(lib);
        std::u16string error;
        ASSERT_TRUE(library->Add(dir / "a.qdx", {}, error));
    }
    {
        // As much as fits: the write is cut short where the disk is full.
        const std::string block(4096, 'x');
        FILE* filler = std::fopen((dir / "disk/filler").c_str(), "wb");
        ASSERT_TRUE(filler);
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    std::u16string error;
    auto library = CCatalogLibrary::Open(lib, error);
    ASSERT_TRUE(library) << Utf8(error);
    EXPECT_EQ(Entries(*library), "a||here\n");
    const auto refresh = library->Refresh(error, CCatalogLibrary::RefreshLock::tryOnly);
    ASSERT_TRUE(refresh);
    EXPECT_EQ(Lines(refresh->m_notes), Utf8(LibraryRefreshSkippedFull()) + "\n");
    EXPECT_FALSE(library->Add(dir / "b.qdx", {}, error));
    EXPECT_TRUE(Contains(error, full)) << Utf8(error);
}

TEST(LibrarySchema, AVersionNoProgramWroteIsRefusedAndLeftAsItIs)
{
    for (const int version : {-1, INT_MIN, CCatalogLibrary::SCHEMA_VERSION + 1, INT_MAX}) {
        SCOPED_TRACE(version);
        CTempDir dir;
        OpenLibrary(dir.Path()).reset();
        CRawDatabase raw(dir.Path());
        ASSERT_EQ(raw.Exec("PRAGMA user_version = " + std::to_string(version)), SQLITE_OK);
        std::u16string error;
        EXPECT_FALSE(CCatalogLibrary::Open(dir.Path(), error));
        EXPECT_EQ(error, version < 0 ? LibraryUnknownSchema(version) : LibraryNewerSchema(version));
        EXPECT_EQ(raw.Int("PRAGMA user_version"), version);
    }
}
