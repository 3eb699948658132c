// qdx diff from the command line: lines, formats, exit statuses and messages.
#include "QdxCommand.h"
#include "RunQdxInProcess.h"
#include "TestTree.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {
// The compared pair; the added file's name holds a control character and a byte that is not
// UTF-8.
struct CPair {
    // Must stay above the paths: members are initialized in the order of declaration, and both
    // paths are built from it.
    CTempDir dir;
    std::string oldPath = dir / "old.qdx", newPath = dir / "new.qdx";

    // The unit 0xDCFF is expected back as the single byte \377, and the control character as \001,
    // since output that is not for a terminal is left unescaped.
    CPair() { StoreComparedPair(oldPath, newPath, u"x\u0001\xDCFFy"); }
};

TEST(QdxDiff, LinesInPathOrderForEachOptionSet)
{
    CPair p;
    struct Case {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{},
         "- \\Docs\\c.doc\n+ \\New\\\n+ \\New\\d.doc\n- \\Old\\\n- \\Old\\d.doc\n~ \\a.txt\n"
         "+ \\写真\\\n+ \\写真\\x\001\377y\n"},
        {{"--moved"},
         "- \\Docs\\c.doc\n+ \\New\\\n> \\Old\\d.doc -> \\New\\d.doc\n- \\Old\\\n~ \\a.txt\n"
         "+ \\写真\\\n+ \\写真\\x\001\377y\n"},
        {{"--totals"},
         "~ \\\t-1993\n~ \\Docs\\\t-2000\n- \\Docs\\c.doc\n+ \\New\\\t+3000\n+ \\New\\d.doc\n"
         "- \\Old\\\t-3000\n- \\Old\\d.doc\n~ \\a.txt\n+ \\写真\\\t+5\n+ \\写真\\x\001\377y\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"diff", p.oldPath, p.newPath};
        // The options follow the paths here and precede them in the next test, so both orders have
        // to be accepted.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome o = Qdx(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");  // not a terminal and no --summary
    }
}

TEST(QdxDiff, TableAndSummary)
{
    CPair p;
    const Outcome o = Qdx({"diff", "--format", "tsv", "--moved", "--summary", p.oldPath, p.newPath});
    EXPECT_EQ(o.status, 1);
    // Only the start of each line is fixed: the mark, the path, the old size and the new size. A
    // side that lacks the entry leaves its size empty, and a folder shows the total of its files.
    const std::string lines[] = {
        "-\t\\Docs\\c.doc\t2000\t\t",     "+\t\\New\\\t\t3000\t\t", ">\t\\New\\d.doc\t3000\t3000\t",
        "-\t\\Old\\\t3000\t\t",           "~\t\\a.txt\t10\t12\t",   "+\t\\写真\\\t\t5\t\t",
        "+\t\\写真\\x\001\377y\t\t5\t\t",
    };
    size_t at = 0;
    for (const std::string& start : lines) {
        const size_t end = o.out.find('\n', at);
        // Has to end the test at a missing line: going on, npos + 1 would wrap to 0 and the search
        // would start over from the first line.
        ASSERT_NE(end, std::string::npos);
        const std::string line = o.out.substr(at, end - at);
        EXPECT_EQ(line.substr(0, start.size()), start);
        // Six tabs make seven columns, so the columns not compared above must still be there, even
        // when empty.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
        at = end + 1;
    }
    // Nothing may follow the last expected line.
    EXPECT_EQ(at, o.out.size());
    EXPECT_NE(o.out.find("\t\\Old\\d.doc\n"), std::string::npos);  // the move's old path, last
    // Folders count as entries but their totals are not added to the bytes. The 3 added are \New\,
    // the last folder and its 5-byte file; the 3000 bytes of d.doc count as moved, not as added or
    // removed.
    EXPECT_EQ(o.err, "qdx diff: 3 added (5 bytes), 2 removed (2,000 bytes), 1 changed, 1 moved\n");
}

// 0 without differences (attributes only count with --attrs), 1 with, 2 for an error,
// with the reader's message.
TEST(QdxDiff, ExitStatusAndMessages)
{
    CPair p;
    CTestTree hidden;  // the old tree with one file's attribute changed
    hidden.AddFile(hidden.Root(), u"a.txt", 10, PAIR_T1).m_findData.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    // The rest must repeat the old tree of StoreComparedPair. Any other difference that counts
    // would break the case that expects status 0 without --attrs.
    CFolderInfo& docs = hidden.AddFolder(hidden.Root(), u"Docs");
    hidden.AddFile(docs, u"b.doc", 1000, PAIR_T1);
    hidden.AddFile(docs, u"c.doc", 2000, PAIR_T1);
    hidden.AddFile(hidden.AddFolder(hidden.Root(), u"Old"), u"d.doc", 3000, PAIR_T1);
    hidden.Store(p.dir / "hidden.qdx");
    const std::string bytes = ReadFileBytes(p.oldPath);
    // A catalog that exists but ends too early, to be told apart from none.qdx, which is never
    // written. It is tried as the old and as the new side.
    WriteFileBytes(p.dir / "cut.qdx", bytes.substr(0, bytes.size() - 3));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, errStart;
    } cases[] = {
        {{"diff", p.oldPath, p.oldPath}, 0, "", ""},
        {{"diff", p.oldPath, p.dir / "hidden.qdx"}, 0, "", ""},
        {{"diff", "--attrs", p.oldPath, p.dir / "hidden.qdx"}, 1, "~ \\a.txt\n", ""},
        {{"diff", p.oldPath, p.dir / "cut.qdx"}, 2, "", p.dir / "cut.qdx: 予期しないファイル形式です。\n"},
        {{"diff", p.dir / "cut.qdx", p.newPath}, 2, "", p.dir / "cut.qdx: 予期しないファイル形式です。\n"},
        {{"diff", p.oldPath, p.dir / "none.qdx"}, 2, "", p.dir / "none.qdx が見つかりませんでした。\n"},
        {{"diff", p.oldPath}, 2, "", "qdx: diff needs OLD and NEW\n"},
        {{"diff", p.oldPath, p.newPath, p.newPath}, 2, "", "qdx: too many arguments\n"},
        {{"diff", "--format=csv", p.oldPath, p.newPath}, 2, "", "qdx: --format takes text or tsv\n"},
        {{"diff", "--bogus", p.oldPath, p.newPath}, 2, "", "qdx: unknown option --bogus\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = Qdx(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err.substr(0, c.errStart.size()), c.errStart);
        // An empty errStart makes the comparison above true for any message, so silence needs a
        // check of its own.
        if (c.errStart.empty()) {
            EXPECT_EQ(o.err, "");
        }
    }
}
}  // namespace
