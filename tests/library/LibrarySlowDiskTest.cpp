// A refresh against a disk that is slow to answer (a sleeping USB drive, a network share): the
// list stays writable for other programs while the refresh waits for the disk, and what they
// change meanwhile is not overwritten by what the refresh saw before.
#include "CatalogLibrary.h"
#include "InChild.h"
#include "LibraryTestFiles.h"
#include "NameCodec.h"
#include "TestTree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each entry as "label|note|folders|missing", in the library's order.
std::string Entries(CCatalogLibrary& library)
{
    std::u16string error;
    std::string text;
    for (const CLibraryCatalog& c : library.Catalogs(error))
        text += Utf8(c.m_strLabel) + "|" + Utf8(c.m_strNote) + "|" + std::to_string(c.m_folderCount) + "|" +
                (c.m_bMissing ? "missing" : "here") + "\n";
    return error.empty() ? text : "error: " + Utf8(error);
}

// Another program's change, made in a child process with its own connection to the list.
std::string InOtherProgram(const std::string& lib, const std::function<std::string(CCatalogLibrary&)>& change)
{
    const auto text = inchild::Run([&] {
        std::u16string error;
        auto library = CCatalogLibrary::Open(lib, error);
        return library ? change(*library) : "not opened: " + Utf8(error);
    });
    return text.value_or("the other program did not end");
}

std::string Noted(CCatalogLibrary& library, std::u16string_view label, std::u16string_view note)
{
    std::u16string error;
    const auto entry = library.FindByLabel(label, error);
    if (!entry)
        return "no entry: " + Utf8(error);
    return library.SetNote(entry->m_id, note, error) ? "noted" : "refused: " + Utf8(error);
}

std::string Added(CCatalogLibrary& library, const std::string& path)
{
    std::u16string error;
    return library.Add(path, {}, error) ? "added" : "refused: " + Utf8(error);
}

// A library watching "shelf" (a.qdx) and holding "hand.qdx" added by hand. The stat of one
// path answers only once another program has made its change: a disk that takes that long.
struct CSlowDisk {
    CTempDir dir;
    std::string shelf = dir / "shelf";
    std::string lib = dir / "lib";
    std::unique_ptr<CCatalogLibrary> library;
    std::string other;  // what the other program's change said

    CSlowDisk()
    {
        ::mkdir(shelf.c_str(), 0755);
        WriteCatalog(shelf + "/a.qdx", 1);
        WriteCatalog(dir / "hand.qdx", 1);
        std::u16string error;
        library = CCatalogLibrary::Open(lib, error);
        EXPECT_TRUE(library) << Utf8(error);
        EXPECT_TRUE(library->AddWatchFolder(shelf, error)) << Utf8(error);
        EXPECT_TRUE(library->Add(dir / "hand.qdx", {}, error)) << Utf8(error);
    }
    // The first stat of slowPath answers as the disk was when it was asked, after change.
    void SlowStat(const std::string& slowPath, const std::function<std::string(CCatalogLibrary&)>& change)
    {
        CLibraryTestOptions options;
        options.m_stat = [this, slowPath, change, asked = false](const std::string& path, struct stat& st) mutable {
            const int rc = ::stat(path.c_str(), &st);
            if (path == slowPath && !asked) {
                asked = true;
                other = InOtherProgram(lib, change);
            }
            return rc;
        };
        library->SetTestOptions(std::move(options));
    }
};

}  // namespace

// Before the fix the refresh held the write lock while it waited for the disk, and the other
// program's note failed after its busy timeout ("another program is writing").
TEST(LibrarySlowDisk, AnotherProgramWritesTheListWhileARefreshWaitsForADisk)
{
    struct Case {
        const char* what;
        std::string (*slowPath)(const CSlowDisk&);
    };
    const Case cases[] = {
        {"a watched folder", [](const CSlowDisk& d) { return d.shelf; }},
        {"a watched catalog", [](const CSlowDisk& d) { return d.shelf + "/a.qdx"; }},
        {"a catalog added by hand", [](const CSlowDisk& d) { return d.dir / "hand.qdx"; }},
    };
    for (const Case& c : cases) {
        for (const auto lock : {CCatalogLibrary::RefreshLock::wait, CCatalogLibrary::RefreshLock::tryOnly}) {
            SCOPED_TRACE(std::string(c.what) + (lock == CCatalogLibrary::RefreshLock::wait ? ", waiting" : ", trying"));
            CSlowDisk d;
            // Work for the refresh itself: a new catalog in the folder, one changed by hand.
            WriteCatalog(d.shelf + "/b.qdx", 2);
            ::unlink((d.dir / "hand.qdx").c_str());
            WriteCatalog(d.dir / "hand.qdx", 3);
            d.SlowStat(c.slowPath(d), [](CCatalogLibrary& other) { return Noted(other, u"a", u"書庫の奥"); });
            std::u16string error;
            const auto refresh = d.library->Refresh(error, lock);
            EXPECT_EQ(d.other, "noted");
            ASSERT_TRUE(refresh) << Utf8(error);
            EXPECT_FALSE(refresh->m_bSkipped);
            EXPECT_EQ(refresh->m_added, 1);
            EXPECT_EQ(refresh->m_updated, 1);
            EXPECT_EQ(Entries(*d.library), "a|書庫の奥|1|here\nb||2|here\nhand||3|here\n");
        }
    }
}

// What the refresh found is applied only to an entry whose row still says what the file was
// compared with; another program's newer word about it stands.
TEST(LibrarySlowDisk, AnEntryAnotherProgramChangedDuringTheLookKeepsItsChange)
{
    struct Case {
        const char* what;
        void (*before)(const CSlowDisk&);  // the files before the refresh
        std::string (*slowPath)(const CSlowDisk&);
        std::string (*change)(const CSlowDisk&, CCatalogLibrary&);  // the other program's, meanwhile
        const char* entries;                                        // after the refresh
        int removed, missing, added;
    };
    const Case cases[] = {
        {"a catalog added by hand, gone, is added again",
         [](const CSlowDisk& d) { ::unlink((d.dir / "hand.qdx").c_str()); },
         [](const CSlowDisk& d) { return d.dir / "hand.qdx"; },
         [](const CSlowDisk& d, CCatalogLibrary& other) {
             WriteCatalog(d.dir / "hand.qdx", 2);
             return Added(other, d.dir / "hand.qdx");
         },
         "a||1|here\nhand||2|here\n", 0, 0, 0},
        {"a watched catalog, gone from its folder, is put back and added again",
         [](const CSlowDisk& d) {
             WriteCatalog(d.shelf + "/c.qdx", 1);  // the folder lists another file: a.qdx was removed
             ::unlink((d.shelf + "/a.qdx").c_str());
         },
         [](const CSlowDisk& d) { return d.shelf + "/a.qdx"; },
         [](const CSlowDisk& d, CCatalogLibrary& other) {
             WriteCatalog(d.shelf + "/a.qdx", 2);
             const std::string added = Added(other, d.shelf + "/a.qdx");
             return added == "added" ? Noted(other, u"a", u"戻した") : added;
         },
         "a|戻した|2|here\nc||1|here\nhand||1|here\n", 0, 0, 1},
        {"a new catalog of a watched folder is added by hand",
         [](const CSlowDisk& d) { WriteCatalog(d.shelf + "/b.qdx", 2); },
         [](const CSlowDisk& d) { return d.shelf + "/a.qdx"; },
         [](const CSlowDisk& d, CCatalogLibrary& other) { return Added(other, d.shelf + "/b.qdx"); },
         "a||1|here\nb||2|here\nhand||1|here\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSlowDisk d;
        c.before(d);
        d.SlowStat(c.slowPath(d), [&](CCatalogLibrary& other) { return c.change(d, other); });
        std::u16string error;
        const auto refresh = d.library->Refresh(error);
        EXPECT_TRUE(d.other == "added" || d.other == "noted") << d.other;
        ASSERT_TRUE(refresh) << Utf8(error);
        EXPECT_EQ(refresh->m_removed, c.removed);
        EXPECT_EQ(refresh->m_missing, c.missing);
        EXPECT_EQ(refresh->m_added, c.added);
        EXPECT_EQ(Entries(*d.library), c.entries);
        // The next look, with nothing in between, finds the list in order.
        d.library->SetTestOptions({});
        const auto again = d.library->Refresh(error);
        ASSERT_TRUE(again) << Utf8(error);
        EXPECT_EQ(again->m_removed + again->m_missing + again->m_added + again->m_updated, 0);
        EXPECT_EQ(Entries(*d.library), c.entries);
    }
}

// A look that finds the list as the files are writes nothing and so takes no write lock: with
// another program in the middle of a change, a look that would wait neither waits for it nor
// fails (before, it failed with "another program is writing" after its busy timeout); one
// that only tries is left out with its note, as ever.
TEST(LibrarySlowDisk, ALookThatFindsTheListInOrderNeedsNoWriteLock)
{
    CSlowDisk d;
    ::unlink((d.dir / "hand.qdx").c_str());
    std::u16string error;
    ASSERT_TRUE(d.library->Refresh(error)) << Utf8(error);  // marked missing: stays so
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(CCatalogLibrary::DatabasePath(d.lib).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE catalog SET note = 'not committed'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    for (const auto lock : {CCatalogLibrary::RefreshLock::wait, CCatalogLibrary::RefreshLock::tryOnly}) {
        const auto refresh = d.library->Refresh(error, lock);
        ASSERT_TRUE(refresh) << Utf8(error);
        if (lock == CCatalogLibrary::RefreshLock::tryOnly) {
            // Not looked at, as a list that may not be written now never is.
            EXPECT_TRUE(refresh->m_bSkipped);
            continue;
        }
        EXPECT_FALSE(refresh->m_bSkipped);
        EXPECT_EQ(refresh->m_missing, 1);
        EXPECT_EQ(refresh->m_added + refresh->m_removed + refresh->m_updated, 0);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Entries(*d.library), "a||1|here\nhand||1|missing\n");
}
