// The database against processes: one killed in the middle of a large change leaves the
// list as before or as after it, never between; two processes changing it at once both
// succeed.
#include "CatalogLibrary.h"
#include "TestTree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using testtree::CTestTree;

namespace {

void WriteSmallCatalog(const std::string& path)
{
    CTestTree tree;
    tree.AddFile(tree.Root(), u"a.txt");
    tree.Store(path);
}

std::string IntegrityCheck(const std::string& folder)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open(CCatalogLibrary::DatabasePath(folder).c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

}  // namespace

// Watching a folder of many catalogs adds them all in one transaction. The child is killed
// at a different moment each round; the list then holds none of them or all of them.
TEST(LibraryCrash, AKilledLargeAddLeavesTheListWholeAndUsable)
{
    CTempDir dir;
    const std::string shelf = dir / "shelf";
    ::mkdir(shelf.c_str(), 0755);
    constexpr int CATALOGS = 400;
    for (int i = 0; i < CATALOGS; ++i)
        WriteSmallCatalog(shelf + "/disk" + std::to_string(i) + ".qdx");
    const std::string lib = dir / "lib";
    int partial = 0;
    for (int round = 0; round < 6; ++round) {
        {
            std::u16string error;
            auto library = CCatalogLibrary::Open(lib, error);
            ASSERT_TRUE(library);
            library->RemoveWatchFolder(shelf, error);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::u16string error;
            auto library = CCatalogLibrary::Open(lib, error);
            const bool ok = library && library->AddWatchFolder(shelf, error);
            ::_exit(ok ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + 7 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(IntegrityCheck(lib), "ok");
        std::u16string error;
        auto library = CCatalogLibrary::Open(lib, error);
        ASSERT_TRUE(library);
        const size_t count = library->Catalogs(error).size();
        EXPECT_TRUE(error.empty());
        EXPECT_TRUE(count == 0 || count == CATALOGS) << "round " << round << ": " << count << " entries";
        partial += count == 0 ? 1 : 0;
        // Still usable for changes.
        EXPECT_TRUE(library->AddWatchFolder(shelf, error));
        EXPECT_EQ(library->Catalogs(error).size(), size_t(CATALOGS));
    }
    RecordProperty("rounds killed before the commit", partial);
}

// Two processes add, note and list at the same time; none of their calls fails.
TEST(LibraryCrash, TwoProcessesChangeTheListAtOnce)
{
    CTempDir dir;
    constexpr int EACH = 60;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < EACH; ++i)
            WriteSmallCatalog(dir / ("p" + std::to_string(p) + "-" + std::to_string(i) + ".qdx"));
    const std::string lib = dir / "lib";
    {
        std::u16string error;
        ASSERT_TRUE(CCatalogLibrary::Open(lib, error));
    }
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            std::u16string error;
            auto library = CCatalogLibrary::Open(lib, error);
            int failures = library ? 0 : 1;
            for (int i = 0; library && i < EACH; ++i) {
                const auto added =
                    library->Add(dir / ("p" + std::to_string(p) + "-" + std::to_string(i) + ".qdx"), {}, error);
                failures += !added || !library->SetNote(added->m_id, u"メモ", error);
                failures += library->Catalogs(error).empty();
                failures += !library->Refresh(error);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::u16string error;
    auto library = CCatalogLibrary::Open(lib, error);
    ASSERT_TRUE(library);
    const auto all = library->Catalogs(error);
    EXPECT_EQ(all.size(), size_t(2 * EACH));
    for (const CLibraryCatalog& c : all)
        EXPECT_EQ(c.m_strNote, u"メモ");
}
