#include "QdxCommand.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

using namespace testtree;

namespace {
struct Outcome {
    int status;
    std::string out, err;
};

std::string Slurp(FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        s.append(buffer, n);
    return s;
}

Outcome Qdx(std::vector<std::string> args)
{
    args.insert(args.begin(), "qdx");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Outcome o;
    o.status = RunQdx(int(args.size()), argv.data(), out, err);
    o.out = Slurp(out);
    o.err = Slurp(err);
    std::fclose(out);
    std::fclose(err);
    return o;
}

// The catalog of the export examples, with one name that holds a byte that is not UTF-8
// and one with letters CP932 lacks.
struct Catalog {
    CTempFolder dir;
    std::string path = dir / "disk.qdx";
    Catalog()
    {
        CExampleTree t;
        t.tree.AddFile(*t.music, u"caf\xDCE9.mp3", 2500, (11644473600ull + 1709626050ull) * 10000000ull);
        t.tree.AddFile(*t.music, u"写真\u00E9.jpg", 999);
        t.tree.Store(path);
    }
};
}  // namespace

TEST(Qdx, Info)
{
    Catalog c;
    const Outcome o = Qdx({"info", c.path});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "folder total: 3\nfile total: 6\nfolders read: 3\nfiles read: 6\ntotal bytes: 9509\n");
    EXPECT_EQ(o.err, "");
}

TEST(Qdx, ZeroLengthFileIsAnEmptyCatalog)
{
    CTempFolder dir;
    WriteBytes(dir / "empty.qdx", "");
    Outcome o = Qdx({"info", dir / "empty.qdx"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "folder total: 0\nfile total: 0\nfolders read: 0\nfiles read: 0\ntotal bytes: 0\n");
    EXPECT_EQ(Qdx({"ls", dir / "empty.qdx"}).status, 0);
    EXPECT_EQ(Qdx({"find", dir / "empty.qdx", "x"}).status, 1);
    o = Qdx({"files", dir / "empty.qdx", "-o", dir / "out.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "\xFF\xFE");
    o = Qdx({"ls", dir / "empty.qdx", "\\Docs"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "指定のフォルダ/ファイルは存在しません\n");
}

TEST(Qdx, Ls)
{
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    Catalog c;
    Outcome o = Qdx({"ls", c.path, "\\music"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "caf\xE9.mp3\t2024/03/05 17:07\t3k\n"
                     "写真é.jpg\t1601/01/01 09:00\t1k\n");
    o = Qdx({"ls", c.path});
    EXPECT_EQ(o.out, "a.txt\t1601/01/01 09:00\t1k\n");
    // A path naming a file stands for its folder.
    o = Qdx({"ls", c.path, "Docs\\b.doc"});
    EXPECT_EQ(o.out, "b.doc\t1601/01/01 09:00\t2k\nc.doc\t1601/01/01 09:00\t3k\n");
    ::unsetenv("TZ");
    ::tzset();
}

TEST(Qdx, Find)
{
    Catalog c;
    Outcome o = Qdx({"find", c.path, "o"});
    EXPECT_EQ(o.status, 0);
    // Case counts: "Old" has no small o.
    EXPECT_EQ(o.out, "\\Docs\\\n\\Docs\\b.doc\n\\Docs\\c.doc\n\\Docs\\Old\\d.doc\n");
    o = Qdx({"find", c.path, "*.doc", "--type", "files", "--from", "\\docs\\old"});
    EXPECT_EQ(o.out, "\\Docs\\Old\\d.doc\n");
    o = Qdx({"find", c.path, "O", "--type=folders"});
    EXPECT_EQ(o.out, "\\Docs\\Old\\\n");
    o = Qdx({"find", c.path, "caf"});
    EXPECT_EQ(o.out, "\\Music\\caf\xE9.mp3\n");  // the escaped byte comes back as it was
    o = Qdx({"find", c.path, "nothing-like-this"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    o = Qdx({"find", c.path, "o", "--type", "neither"});
    EXPECT_EQ(o.status, 2);
    o = Qdx({"find", c.path, "o", "--from", "\\Nope"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "指定のフォルダ/ファイルは存在しません\n");
}

TEST(Qdx, FilesAndFoldersToStandardOutput)
{
    Catalog c;
    Outcome o = Qdx({"files", c.path, "\\Docs"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "\\Docs\\b.doc\n\\Docs\\c.doc\n\\Docs\\Old\\d.doc\n");
    o = Qdx({"folders", c.path});
    EXPECT_EQ(o.out, "Docs\nDocs\\Old\nMusic\n");
    o = Qdx({"folders", c.path, "--counts", "without", "\\Docs"});
    EXPECT_EQ(o.out, "Docs : 2 / 0.0MB\nDocs\\Old : 1 / 0.0MB\n");
    o = Qdx({"folders", c.path, "--counts", "with"});
    EXPECT_EQ(o.out, " : 6 / 0.0MB\nDocs : 3 / 0.0MB\nDocs\\Old : 1 / 0.0MB\nMusic : 2 / 0.0MB\n");
}

TEST(Qdx, ExportFilesHoldTheViewersBytes)
{
    Catalog c;
    ASSERT_EQ(Qdx({"files", c.path, "\\Music", "-o", c.dir / "u.txt"}).status, 0);
    EXPECT_EQ(ReadBytes(c.dir / "u.txt"),
              "\xFF\xFE" + Utf16Bytes(u"\\Music\\caf\uFFFD.mp3\r\n\\Music\\写真\u00E9.jpg\r\n"));
    ASSERT_EQ(Qdx({"files", c.path, "\\Music", "--encoding", "ansi", "-o", c.dir / "a.txt"}).status, 0);
    EXPECT_EQ(ReadBytes(c.dir / "a.txt"), "\\Music\\caf?.mp3\r\n\\Music\\\x8e\xca\x90\x5e?.jpg\r\n");
    ASSERT_EQ(Qdx({"folders", c.path, "--counts", "with", "--encoding", "ansi", "-o", c.dir / "f.txt"}).status, 0);
    EXPECT_EQ(ReadBytes(c.dir / "f.txt"), " : 6 / 0.0MB\r\nDocs : 3 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\nMusic : 2 / 0.0MB\r\n");
    const Outcome o = Qdx({"files", c.path, "-o", c.dir / "no/such/dir.txt"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "ファイルの生成に失敗しました: " + (c.dir / "no/such/dir.txt") + " (ファイルまたはフォルダが見つかりません)\n");
}

TEST(Qdx, Errors)
{
    Catalog c;
    Outcome o = Qdx({"info", c.dir / "missing.qdx"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, (c.dir / "missing.qdx") + " が見つかりませんでした。\n");
    const std::string bytes = ReadBytes(c.path);
    WriteBytes(c.dir / "cut.qdx", bytes.substr(0, bytes.size() / 2));
    o = Qdx({"ls", c.dir / "cut.qdx"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "予期しないファイル形式です。\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Qdx({}).status, 2);
    EXPECT_EQ(Qdx({"frobnicate", c.path}).status, 2);
    EXPECT_EQ(Qdx({"ls"}).status, 2);
    EXPECT_EQ(Qdx({"ls", c.path, "--bogus"}).status, 2);
    EXPECT_EQ(Qdx({"ls", c.path, "a", "b"}).status, 2);
    EXPECT_EQ(Qdx({"files", c.path, "--encoding", "latin1"}).status, 2);
    EXPECT_EQ(Qdx({"folders", c.path, "--counts"}).status, 2);
    // "--" ends the options: a search text may begin with "-".
    EXPECT_EQ(Qdx({"find", c.path, "-x"}).status, 2);
    EXPECT_EQ(Qdx({"find", c.path, "--", "-x"}).status, 1);
    o = Qdx({"--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("qdx find FILE TEXT"), std::string::npos);
}

TEST(Qdx, TheProgramsExitStatus)
{
    Catalog c;
    auto run = [](std::vector<std::string> args) {
        args.insert(args.begin(), QDX_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run({"find", c.path, "doc"}), 0);
    EXPECT_EQ(run({"find", c.path, "zzz"}), 1);
    EXPECT_EQ(run({"info", c.dir / "missing.qdx"}), 2);
    EXPECT_EQ(run({"files", c.path, "-o", c.dir / "x.txt"}), 0);
    EXPECT_EQ(ReadBytes(c.dir / "x.txt").substr(0, 2), "\xFF\xFE");
}
