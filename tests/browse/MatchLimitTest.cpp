// A regular expression that PCRE2 gives up on (its match or heap limit) over a name is an
// error of the search, named with the name, never "no match": "(a+)+b" over forty a's
// before "X_ab.txt" does match, and the walk must not go on as if it did not.

#include "CatalogReader.h"
#include "MatchOptionsOf.h"
#include "NameMatcher.h"
#include "NameRegex.h"
#include "SearchEngine.h"
#include "SearchResultList.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace testtree;

namespace {
const std::u16string HARD_NAME = std::u16string(40, u'a') + u"X_ab.txt";

CNameRegex& Compiled(CNameRegex::CBuild& build)
{
    EXPECT_NE(build.m_pRegex, nullptr);
    return *build.m_pRegex;
}
}  // namespace

TEST(MatchLimit, TheRegexReportsTheNameItGaveUpOn)
{
    CNameRegex::CBuild build = CNameRegex::Compile(u"(a+)+b", false);
    CNameRegex& regex = Compiled(build);
    try {
        regex.Search(HARD_NAME);
        ADD_FAILURE() << "no error over the long run of a's";
    } catch (const CNameMatchError& e) {
        EXPECT_EQ(e.Name(), HARD_NAME);
    }
    // The limits leave room for what names need: the same expression over a short run,
    // matching and not.
    EXPECT_TRUE(regex.Search(u"aaaaaaaaaaaab.txt"));
    EXPECT_FALSE(regex.Search(u"aaaaaaaaaaaaX.txt"));
    EXPECT_EQ(MatchErrorMessage(HARD_NAME), u"正規表現が複雑すぎます: " + HARD_NAME);
}

// The walk over a tree built by hand and over a loaded one (whose file names lie packed),
// for folder and file names, with the options that take other paths through the test.
TEST(MatchLimit, TheSearchEndsWithTheErrorNotWithFewerHits)
{
    CTempDir dir;
    CTestTree t;
    CFolderInfo& docs = t.AddFolder(t.Root(), u"docs");
    t.AddFile(docs, u"ab.txt");
    t.AddFile(docs, HARD_NAME);
    t.AddFolder(t.Root(), HARD_NAME);
    t.Store(dir / "hard.qdx");
    const CCatalogLoad load = LoadCatalog(dir / "hard.qdx");
    ASSERT_EQ(load.m_status, LoadStatus::loaded);
    struct Case {
        const char* name;
        CMatchOptions options;
    } cases[] = {
        {"regex", Options(false, false, false, false, true)},
        {"regex, ignore case", Options(true, false, false, false, true)},
        {"regex, width and kana", Options(false, true, true, false, true)},
    };
    const std::atomic<bool> never{false};
    for (const Case& c : cases) {
        const CPreparedPattern prepared = PrepareSearchPattern(u"(a+)+b", c.options);
        ASSERT_TRUE(prepared.m_pattern) << c.name;
        for (CFolderInfo* root : {&t.Root(), load.m_pRoot.get()}) {
            for (const bool folders : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (root == &t.Root() ? ", built" : ", loaded") +
                             (folders ? ", folders" : ", files"));
                CSearchResultList results;
                SearchFolder(*root, *prepared.m_pattern, folders, !folders, never, results);
                EXPECT_EQ(results.Failure(), MatchErrorMessage(HARD_NAME));
                EXPECT_TRUE(results.WasCut());
            }
        }
    }
    // A search that can test every name is not failed, and a list emptied forgets it.
    const CPreparedPattern plain = PrepareSearchPattern(u"a+b", Options(false, false, false, false, true));
    CSearchResultList results;
    SearchFolder(*load.m_pRoot, *plain.m_pattern, true, true, never, results);
    EXPECT_TRUE(results.Failure().empty());
    EXPECT_FALSE(results.WasCut());
    EXPECT_EQ(results.size(), 3u);  // ab.txt and the two hard names
    results.MarkFailed(u"x");
    results.RemoveAll();
    EXPECT_TRUE(results.Failure().empty());
}
