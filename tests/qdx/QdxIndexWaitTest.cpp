// The index update after a change of the list (add, remove, watch, unwatch) waits for another
// update only so long: a stopped one that holds the lock ends the wait with a message and
// status 2, the list change stays, and the message says how the index is brought up to date.
#include "CatalogLibrary.h"
#include "LibraryIndex.h"
#include "LockHolder.h"
#include "RunQdxInProcess.h"
#include "ScopedEnvironment.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace testtree;

TEST(QdxIndexWait, AListChangeWhileAStoppedUpdateHoldsTheLockEndsWithAMessage)
{
    ::alarm(60);  // a wait without end fails the test instead of blocking it
    CTempDir dir;
    CTestTree a, b;
    a.AddFile(a.Root(), u"alpha.txt");
    a.Store(dir / "A.qdx");
    b.AddFile(b.Root(), u"beta.txt");
    b.Store(dir / "B.qdx");
    std::filesystem::create_directory(dir / "shelf");
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    ASSERT_EQ(Qdx({"library", "add", dir / "A.qdx"}).status, 0);
    const std::string index = IndexFolder(CCatalogLibrary::DefaultFolder());
    CScopedEnvironment limit("QDX_INDEX_LOCK_WAIT", "0.2");
    {
        CLockHolder holder(index + "/lock");
        const std::vector<std::vector<std::string>> changes = {
            {"library", "add", dir / "B.qdx"},
            {"library", "remove", "A"},
            {"library", "watch", dir / "shelf"},
            {"library", "unwatch", dir / "shelf"},
        };
        for (const auto& change : changes) {
            SCOPED_TRACE(change[1]);
            const Outcome o = Qdx(change);
            EXPECT_EQ(o.status, 2);
            EXPECT_NE(o.err.find("0.2 秒待っても終わりません"), std::string::npos) << o.err;
            // The list's change is said: add in its own words, the others in the common ones.
            const char* said = change[1] == "add" ? "ライブラリに追加しましたが" : "ライブラリの一覧は変更しました";
            EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
            EXPECT_NE(o.err.find("qdx library reindex"), std::string::npos) << o.err;
        }
        const Outcome list = Qdx({"library", "list"});
        EXPECT_EQ(list.out.find("A\t"), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("B\t" + dir / "B.qdx"), std::string::npos) << list.out;
        EXPECT_EQ(Qdx({"library", "watched"}).out, "");
    }
    const Outcome reindex = Qdx({"library", "reindex"});
    EXPECT_EQ(reindex.status, 0) << reindex.err;
    EXPECT_EQ(Qdx({"find", "--library", "beta"}).out, "B\t\\beta.txt\n");
    ::alarm(0);
}
