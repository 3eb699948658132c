// What a refresh hands on of its look at the files: the list as it read it when it changed
// nothing, and each file as it was stated, which a search right after takes as the files'
// state instead of stating them again.
#include "CatalogLibrary.h"
#include "LibraryTestFiles.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

CFileIdentity StatOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return FileIdentityOf(st);
}

}  // namespace

// After each change to the files, the next refresh: the list it read (only when it changed
// nothing, in Catalogs' order) and the looks NoteLookedFiles hands on, each the file as stat
// finds it now; none for a file that is not there.
TEST(LibraryLook, TheRefreshHandsOnEachFileAsItFoundIt)
{
    CTempDir dir;
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    for (const char* name : {"b.qdx", "a.qdx", "c.qdx"}) {
        WriteCatalog(dir / name, 2);
        ASSERT_TRUE(library->Add(dir / name, {}, error));
    }
    struct CCase {
        const char* what;
        std::function<void()> change;
        bool listHandedOn;
        const char* gone;  // the file without a look, if any
    };
    const CCase cases[] = {
        {"nothing changed", [] {}, true, nullptr},
        {"a file written anew", [&] { WriteCatalog(dir / "b.qdx", 5); }, false, nullptr},
        {"a file removed", [&] { ::unlink((dir / "c.qdx").c_str()); }, false, "c.qdx"},
        {"the removed file still missing", [] {}, true, "c.qdx"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const auto refresh = library->Refresh(error);
        ASSERT_TRUE(refresh) << Utf8(error);
        std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
        ASSERT_EQ(refresh->m_list.has_value(), c.listHandedOn);
        if (refresh->m_list) {
            ASSERT_EQ(refresh->m_list->size(), catalogs.size());
            for (size_t i = 0; i < catalogs.size(); ++i) {
                EXPECT_EQ((*refresh->m_list)[i].m_id, catalogs[i].m_id);
                EXPECT_EQ((*refresh->m_list)[i].m_looked.has_value(), !catalogs[i].m_bMissing);
            }
        }
        NoteLookedFiles(*refresh, catalogs);
        for (const CLibraryCatalog& catalog : catalogs) {
            const bool gone = c.gone && catalog.m_strPath == dir / c.gone;
            ASSERT_EQ(catalog.m_looked.has_value(), !gone) << catalog.m_strPath;
            if (!gone) {
                EXPECT_TRUE(*catalog.m_looked == StatOf(catalog.m_strPath)) << catalog.m_strPath;
            }
        }
    }
}

// A look is handed on only to the entry it was made for: the same id at the same path.
TEST(LibraryLook, ALookGoesOnlyToItsOwnEntry)
{
    CLibraryRefresh refresh;
    refresh.m_looked = {{1, "/a.qdx", {10, 1, 100, 5, 6}}, {3, "/c.qdx", {30, 1, 300, 5, 6}}};
    std::vector<CLibraryCatalog> catalogs(4);
    const std::pair<int64_t, const char*> entries[] = {{3, "/c.qdx"}, {1, "/moved.qdx"}, {2, "/b.qdx"}, {1, "/a.qdx"}};
    for (size_t i = 0; i < catalogs.size(); ++i) {
        catalogs[i].m_id = entries[i].first;
        catalogs[i].m_strPath = entries[i].second;
    }
    NoteLookedFiles(refresh, catalogs);
    ASSERT_TRUE(catalogs[0].m_looked);
    EXPECT_EQ(catalogs[0].m_looked->m_inode, 300u);
    EXPECT_FALSE(catalogs[1].m_looked);
    EXPECT_FALSE(catalogs[2].m_looked);
    ASSERT_TRUE(catalogs[3].m_looked);
    EXPECT_EQ(catalogs[3].m_looked->m_inode, 100u);
}
