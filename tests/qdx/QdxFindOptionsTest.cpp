// A find in several catalogs (FILE TEXT MORE.qdx..., --library) takes every option of the
// find in one FILE, from the same table, and gives each catalog's own find with its label
// in front; --long adds each hit's size and write time.
#include "QdxOptions.h"
#include "RunQdxInProcess.h"
#include "ScopedEnvironment.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace testtree;

namespace {

constexpr uint64_t T2022 = 133000000000000000ull;

void WriteCatalogs(const CTempDir& dir)
{
    CExampleTree a;
    a.tree.AddFile(*a.docs, u"Report 2024.TXT", 5000, T2022);
    a.tree.AddFile(a.tree.Root(), u"しゃしん.jpg", 2u << 30, T2022);
    a.tree.Store(dir / "A.qdx");
    CTestTree b;
    CFolderInfo& docs = b.AddFolder(b.Root(), u"docs");
    b.AddFile(docs, u"old report.pdf", 1200, T2022 + 600000000ull);
    b.AddFile(b.Root(), u"ｼｬｼﾝ.doc", 1);
    b.AddFile(b.Root(), u"README", 10);
    b.Store(dir / "B.qdx");
}

std::string Prefixed(const std::string& prefix, const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        out += prefix + line + "\n";
    return out;
}

// Values for each option of find, so that a new option must be given one here (and so be
// tested across several catalogs) before this test passes.
const std::map<std::string, std::vector<std::vector<std::string>>> SAMPLES = {
    {"--type", {{"--type", "files"}, {"--type", "folders"}}},
    {"--from", {{"--from", "\\Docs"}, {"--from", "\\"}, {"--from", "\\docs\\old report.pdf"}}},
    {"--size", {{"--size", "+1500"}, {"--size", "-1k"}, {"--size", "+1G"}}},
    {"--newer", {{"--newer", "2020-01-01"}}},
    {"--older", {{"--older", "2022-06-18 13:27"}}},
    {"--attr", {{"--attr", "-hidden"}, {"--attr", "readonly"}}},
    {"--ext", {{"--ext", "doc,TXT"}}},
    {"--ignore-case", {{"--ignore-case"}, {"-i", "--ext", "pdf"}}},
    {"--width", {{"--width"}}},
    {"--kana", {{"--kana", "--width"}}},
    {"--romaji", {{"--romaji"}}},
    {"--regex", {{"--regex"}, {"--regex", "-i", "--type", "files"}}},
};

}  // namespace

TEST(QdxFindOptions, SeveralCatalogsTakeEveryOptionOfTheOneCatalogFind)
{
    CTempDir dir;
    WriteCatalogs(dir);
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    ASSERT_EQ(Qdx({"library", "add", dir / "A.qdx", dir / "B.qdx"}).status, 0);
    int compared = 0;
    for (const std::string& option : QdxOptionsTakenBy(QDX_FIND)) {
        if (option == "--library" || option == "--long" || option == "--format")
            continue;  // what makes a find one across several catalogs
        const auto samples = SAMPLES.find(option);
        ASSERT_NE(samples, SAMPLES.end()) << option << " has no sample here";
        for (const std::vector<std::string>& extra : samples->second) {
            for (const char* text : {"report", "o", "REPORT", "shashin", "^r", "ｼｬ"}) {
                auto with = [&](std::vector<std::string> args) {
                    args.insert(args.end(), extra.begin(), extra.end());
                    return Qdx(args);
                };
                const Outcome a = with({"find", dir / "A.qdx", text});
                const Outcome b = with({"find", dir / "B.qdx", text});
                const std::string expected = Prefixed("A\t", a.out) + Prefixed("B\t", b.out);
                const Outcome files = with({"find", dir / "A.qdx", text, dir / "B.qdx"});
                const Outcome library = with({"find", "--library", text});
                const std::string what = option + " " + extra.back() + " " + text;
                EXPECT_EQ(files.out, expected) << what << "\n" << files.err;
                EXPECT_EQ(library.out, expected) << what << "\n" << library.err;
                // Hits give 0, none 1; a PATH that neither catalog holds is an error, as in one.
                const int status = !expected.empty() ? 0 : (a.status == 2 && b.status == 2 ? 2 : 1);
                EXPECT_EQ(files.status, status) << what;
                EXPECT_EQ(library.status, status) << what;
                compared += !expected.empty();
            }
        }
    }
    EXPECT_GT(compared, 40);
}

TEST(QdxFindOptions, LongAddsSizeAndWriteTime)
{
    CTempDir dir;
    WriteCatalogs(dir);
    CScopedEnvironment tz("TZ", "UTC");
    const Outcome o = Qdx({"find", dir / "A.qdx", "report", dir / "B.qdx", "-i", "--long"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out,
              "A\t\\Docs\\Report 2024.TXT\t5000\t2022/06/18 04:26\n"
              "B\t\\docs\\old report.pdf\t1200\t2022/06/18 04:27\n");
    const Outcome folders = Qdx({"find", dir / "A.qdx", "docs", dir / "B.qdx", "-i", "--long", "--type", "folders"});
    EXPECT_EQ(folders.out, "A\t\\Docs\\\t\t1601/01/01 00:00\nB\t\\docs\\\t\t1601/01/01 00:00\n");
    // --format tsv is the same lines, for scripts that ask every command for tsv.
    const Outcome tsv = Qdx({"find", dir / "A.qdx", "report", dir / "B.qdx", "-i", "--format", "tsv"});
    EXPECT_EQ(tsv.out, o.out);
    // In one FILE there is no label to line up with: refused, not ignored.
    for (const char* option : {"--long", "--format=tsv"}) {
        const Outcome one = Qdx({"find", dir / "A.qdx", "report", option});
        EXPECT_EQ(one.status, 2);
        EXPECT_NE(one.err.find("--format belong to a find in several catalogs"), std::string::npos) << one.err;
    }
}
