// qdx find's matching options: the same hits whether the catalog is streamed or loaded,
// and clear refusals for what cannot be searched.
#include "QdxCommand.h"
#include "RunQdxInProcess.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace testtree;

namespace {
// Names as users write them: full-width, half-width with voiced marks, hiragana, kanji.
struct JapaneseCatalog {
    // Must stay above path, whose initializer uses it: members are initialized in the order of
    // their declaration.
    CTempDir dir;
    std::string path = dir / "names.qdx";
    JapaneseCatalog()
    {
        CTestTree t;
        CFolderInfo& root = t.Root();
        t.AddFile(root, u"ガイド.pdf");
        t.AddFile(root, u"ｶﾞｲﾄﾞ.txt");
        t.AddFile(root, u"がいど.md");
        t.AddFile(root, u"GUIDE.txt");
        t.AddFile(root, u"ＧＵＩＤＥ２.txt");
        // The folder is itself a hit for "shashin", listed with a closing backslash. Its files are
        // matched by their own names, not by their path: 東京タワー.jpg is no hit there.
        CFolderInfo& photos = t.AddFolder(root, u"写真");
        t.AddFile(photos, u"しゃしん.jpg");
        t.AddFile(photos, u"ｼｬｼﾝ.png");
        t.AddFile(photos, u"東京タワー.jpg");
        t.AddFile(photos, u"IMG_0042.JPG");
        t.Store(path);
    }
};

// Runs the same arguments over the loaded tree and over the stream and expects equal status,
// output and errors. The streamed outcome stands for both, so callers check only one.
Outcome FindBothWays(const std::vector<std::string>& args)
{
    const Outcome tree = Qdx(args, QdxReading::tree);
    Outcome streamed = Qdx(args, QdxReading::streaming);
    EXPECT_EQ(streamed.status, tree.status);
    EXPECT_EQ(streamed.out, tree.out);
    EXPECT_EQ(streamed.err, tree.err);
    return streamed;
}
}  // namespace

TEST(QdxMatch, OptionsFindTheSameHitsBothWays)
{
    JapaneseCatalog c;
    struct Case {
        std::vector<std::string> flags;
        // A ? in the text takes exactly one character: "guide?.*" fits ＧＵＩＤＥ２.txt, where ２ stands
        // before the dot, but not GUIDE.txt, whose dot follows the E directly.
        std::string text;
        // The whole output in the order of the catalog, so a name added above that fits a text
        // must be added here too.
        std::string hits;
    } cases[] = {
        {{}, "ガイド", "\\ガイド.pdf\n"},
        {{"--width"}, "ガイド", "\\ガイド.pdf\n\\ｶﾞｲﾄﾞ.txt\n"},
        {{"--width", "--kana"}, "がいど", "\\ガイド.pdf\n\\ｶﾞｲﾄﾞ.txt\n\\がいど.md\n"},
        {{"-i"}, "guide", "\\GUIDE.txt\n"},
        {{"-i", "--width"}, "guide", "\\GUIDE.txt\n\\ＧＵＩＤＥ２.txt\n"},
        {{"--ignore-case", "--width"}, "guide?.*", "\\ＧＵＩＤＥ２.txt\n"},
        {{"--regex"}, "^IMG_\\d+\\.JPG$", "\\写真\\IMG_0042.JPG\n"},
        {{"--regex", "-i"}, "img_\\d+\\.jpg", "\\写真\\IMG_0042.JPG\n"},
        {{"--romaji"}, "shashin", "\\写真\\\n\\写真\\しゃしん.jpg\n"},
        {{"--romaji", "--width"}, "shashin", "\\写真\\\n\\写真\\しゃしん.jpg\n\\写真\\ｼｬｼﾝ.png\n"},
        {{"--romaji"}, "tokyo", "\\写真\\東京タワー.jpg\n"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args{"find", c.path, k.text};
        args.insert(args.end(), k.flags.begin(), k.flags.end());
        SCOPED_TRACE(k.text);
        const Outcome o = FindBothWays(args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, k.hits);
        // Holds for the --romaji cases only where a dictionary is found; without one a message is
        // written, as the last test shows.
        EXPECT_EQ(o.err, "");
    }
}

TEST(QdxMatch, RefusalsExitTwoWithAMessage)
{
    JapaneseCatalog c;
    Outcome o = FindBothWays({"find", c.path, "([a-", "--regex"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("正規表現が正しくありません"), std::string::npos);
    o = FindBothWays({"find", c.path, "x", "--romaji", "--regex"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--romaji and --regex"), std::string::npos);
    // The catalog's own errors come first, whichever way it is read.
    o = FindBothWays({"find", c.dir / "missing.qdx", "([a-", "--regex"});
    EXPECT_EQ(o.status, 2);
    // The expression is invalid here too, yet the missing file is all that is reported.
    EXPECT_EQ(o.err, (c.dir / "missing.qdx") + " が見つかりませんでした。\n");
    o = Qdx({"ls", c.path, "-i"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("belong to the find command"), std::string::npos);
}

TEST(QdxMatch, RomajiWithoutDictionarySaysSoOnceAndFindsKana)
{
    JapaneseCatalog c;
    ::setenv("QUORRIN_MIGEMO_DICT", "/nonexistent/migemo-dict", 1);
    // Qdx runs in this process, so it sees the variable set above; it is unset before the checks
    // so that later tests do not inherit it.
    const Outcome o = FindBothWays({"find", c.path, "shashin", "--romaji"});
    const Outcome elsewhere = FindBothWays({"find", c.path, "shashin", "--romaji", "--from", "\\nowhere"});
    ::unsetenv("QUORRIN_MIGEMO_DICT");
    EXPECT_EQ(elsewhere.status, 2);
    EXPECT_EQ(o.status, 0);
    // 写真 needs the dictionary to be read as "shashin", and the half-width ｼｬｼﾝ.png needs --width;
    // only the hiragana name is left.
    EXPECT_EQ(o.out, "\\写真\\しゃしん.jpg\n");
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1);
    EXPECT_NE(o.err.find("/nonexistent/migemo-dict"), std::string::npos);
}
