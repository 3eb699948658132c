// find in one FILE answered by the library's index: for a catalog the library lists with a
// fresh part, the same lines and exit status as reading the file, and the file is read as
// always for what the index cannot narrow, a changed file, or no library at all.

#include "RunQdxInProcess.h"
#include "ScopedEnvironment.h"
#include "SyntheticTree.h"
#include "TempDir.h"
#include "TestTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The command once with the index asked first (every size) and once with the file read.
struct CBoth {
    Outcome indexed, read;
    int indexedFinds = 0;
};

CBoth RunBoth(const std::vector<std::string>& args)
{
    CBoth both;
    g_qdxTestOptions.m_nIndexedFindMinBytes = 0;
    g_qdxTestOptions.m_pIndexedFinds = &both.indexedFinds;
    both.indexed = Qdx(args);  // Qdx puts the options back afterwards
    both.read = Qdx(args);
    return both;
}

TEST(QdxFindByIndex, TheIndexGivesTheFilesOwnLinesForWhatItNarrows)
{
    CTempDir dir;
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    CTreeShape shape;
    shape.m_entries = 30000;
    shape.m_names = NameStyle::varied;
    const std::string catalog = dir / "disk.qdx";
    WriteSyntheticCatalog(catalog, shape);
    const std::string other = dir / "other.qdx";
    WriteSyntheticCatalog(other, shape);

    // Without a library, nothing is made: the file is read.
    CBoth none = RunBoth({"find", catalog, "_2019"});
    EXPECT_EQ(none.indexedFinds, 0);
    EXPECT_EQ(none.indexed.out, none.read.out);
    struct stat st;
    EXPECT_NE(::stat((dir / "data/quorrin/library.sqlite").c_str(), &st), 0) << "a find made a library";

    ASSERT_EQ(Qdx({"library", "add", catalog}).status, 0);
    const std::vector<std::vector<std::string>> narrowed = {
        {"find", catalog, "_2019"},
        {"find", catalog, "*2019*.jpg"},
        {"find", catalog, "写真"},
        {"find", catalog, "-i", "IMG_"},
        {"find", catalog, "_20", "--type", "folders"},
        {"find", catalog, "zqxjvkw"},
        {"find", catalog, "_2019", "--size", "+1k", "--ext", "jpg"},
    };
    int withHits = 0;
    for (const auto& args : narrowed) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CBoth both = RunBoth(args);
        withHits += both.read.status == 0 && !both.read.out.empty();
        EXPECT_EQ(both.indexedFinds, 1);
        EXPECT_EQ(both.indexed.status, both.read.status);
        EXPECT_EQ(both.indexed.out, both.read.out);
        EXPECT_EQ(both.indexed.err, both.read.err);
    }
    EXPECT_GE(withHits, 4) << "the names of the generated tree no longer hold these words";
    // What the index cannot narrow, a catalog not listed, and --from: the file is read.
    for (const auto& args : std::vector<std::vector<std::string>>{{"find", catalog, "--regex", "_20.9"},
                                                                  {"find", catalog, "--width", "_2019"},
                                                                  {"find", other, "_2019"},
                                                                  {"find", catalog, "_2019", "--from", "\\"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CBoth both = RunBoth(args);
        EXPECT_EQ(both.indexedFinds, 0);
        EXPECT_EQ(both.indexed.out, both.read.out);
    }
    // A catalog replaced since its part was built: the file is read, and its own hits shown.
    CTreeShape changed = shape;
    changed.m_seed = 2;
    WriteSyntheticCatalog(catalog, changed);
    const CBoth stale = RunBoth({"find", catalog, "_2019"});
    EXPECT_EQ(stale.indexedFinds, 0);
    EXPECT_EQ(stale.indexed.out, stale.read.out);
}

}  // namespace
