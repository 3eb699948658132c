// Where qdx files and folders may write with -o: only a regular file that is not the catalog
// being read; everything else is refused before the catalog is read, with a message that
// says what is wrong, and stays as it was. "-o -" sends the export's bytes to standard
// output, for pipes and devices.

#include "FileNodes.h"
#include "QdxCommand.h"
#include "RunQdxInProcess.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

using namespace testtree;

namespace {

const std::string NOT_REGULAR = " (通常のファイルではありません)\n";
const std::string USE_STANDARD_OUTPUT = "qdx: パイプやデバイスへは -o - で標準出力に書き出してください\n";

// A small catalog in a folder of its own.
struct Catalog {
    CTempDir dir;
    std::string path = dir / "disk.qdx";
    std::string bytes;
    Catalog()
    {
        CExampleTree t;
        t.tree.Store(path);
        bytes = ReadFileBytes(path);
    }
};

// The qdx program with its standard output on a pipe; what came through it and the error.
Outcome RunWithOutputOnAPipe(std::vector<std::string> args, const std::string& errPath)
{
    args.insert(args.begin(), QDX_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {-1, "", "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(ends[1], 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(ends[1]);
    Outcome o{-1, "", ""};
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            o.out.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.err = ReadFileBytes(errPath);
    return o;
}

const QdxReading READINGS[] = {QdxReading::streaming, QdxReading::tree};

}  // namespace

// The catalog itself, a link to it and a second name of it: both lists refuse each, by
// either way of reading, and the catalog keeps its bytes.
TEST(QdxOutput, TheCatalogBeingReadIsNeverTheResult)
{
    Catalog c;
    ASSERT_EQ(::symlink("disk.qdx", (c.dir / "link.qdx").c_str()), 0);
    ASSERT_EQ(::link(c.path.c_str(), (c.dir / "hard.qdx").c_str()), 0);
    for (QdxReading reading : READINGS) {
        for (const std::string command : {"files", "folders"}) {
            for (const std::string& out : {c.path, c.dir / "link.qdx", c.dir / "hard.qdx"}) {
                SCOPED_TRACE(command + " -o " + out);
                const Outcome o = Qdx({command, c.path, "-o", out}, reading);
                EXPECT_EQ(o.status, 2);
                EXPECT_EQ(o.err, "出力先が読み込むカタログと同じファイルです: " + out + "\n");
                EXPECT_EQ(o.out, "");
            }
            // The catalog named through the link, the result by its own name.
            const Outcome o = Qdx({command, c.dir / "link.qdx", "-o", c.path}, reading);
            EXPECT_EQ(o.status, 2);
        }
    }
    EXPECT_EQ(ReadFileBytes(c.path), c.bytes);
    EXPECT_EQ(SortedEntries(c.dir.Path()), (std::vector<std::string>{"disk.qdx", "hard.qdx", "link.qdx"}));
}

// "-o -" gives standard output exactly the bytes that -o writes into a file.
TEST(QdxOutput, DashSendsTheExportBytesToStandardOutput)
{
    Catalog c;
    const std::vector<std::vector<std::string>> commands = {
        {"files", c.path},
        {"files", c.path, "\\Docs", "--encoding", "ansi"},
        {"folders", c.path, "--counts", "with"},
        {"folders", c.path, "--encoding", "ansi"},
    };
    for (const std::vector<std::string>& command : commands) {
        std::vector<std::string> toFile = command, toOutput = command;
        toFile.insert(toFile.end(), {"-o", c.dir / "list.txt"});
        toOutput.insert(toOutput.end(), {"-o", "-"});
        SCOPED_TRACE(command[0] + " " + std::to_string(command.size()));
        ASSERT_EQ(Qdx(toFile).status, 0);
        const Outcome o = Qdx(toOutput);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.out, ReadFileBytes(c.dir / "list.txt"));
    }
    EXPECT_EQ(Qdx({"files", c.path, "-o", "-"}).out.substr(0, 2), "\xFF\xFE");
    EXPECT_FALSE(std::filesystem::exists(c.dir / "-"));
}

// The export's bytes hold the names unescaped, so "-o -" does not send them to a terminal,
// which they could steer; it says where they can go instead.
TEST(QdxOutput, DashRefusesATerminal)
{
    Catalog c;
    const Outcome o = QdxOnATerminal({"files", c.path, "--encoding", "ansi", "-o", "-"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "qdx: -o - の出力は端末には書き出せません。パイプかファイルへリダイレクトしてください\n");
    EXPECT_EQ(o.out, "");
}

// Each refusal says what is wrong: no path at all is not "a folder", and what is not a
// regular file (a FIFO here) is named so, with the way to write into it. The FIFO stays.
TEST(QdxOutput, RefusalsSayWhatIsWrong)
{
    Catalog c;
    ASSERT_EQ(::mkfifo((c.dir / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("fifo", (c.dir / "link-to-fifo").c_str()), 0);
    const struct {
        std::string out;
        std::string err;
    } cases[] = {
        {"", "出力先が指定されていません\n"},
        {c.dir / "fifo", "ファイルの生成に失敗しました: " + (c.dir / "fifo") + NOT_REGULAR + USE_STANDARD_OUTPUT},
        {c.dir / "link-to-fifo",
         "ファイルの生成に失敗しました: " + (c.dir / "link-to-fifo") + NOT_REGULAR + USE_STANDARD_OUTPUT},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.out);
        for (const std::string command : {"files", "folders"}) {
            const Outcome o = Qdx({command, c.path, "-o", k.out});
            EXPECT_EQ(o.status, 2);
            EXPECT_EQ(o.err, k.err);
        }
    }
    EXPECT_TRUE(S_ISFIFO(NodeOf(c.dir / "fifo").first));
    EXPECT_EQ(SortedEntries(c.dir.Path()), (std::vector<std::string>{"disk.qdx", "fifo", "link-to-fifo"}));
}

// /dev/stdout on a pipe leads to the pipe, not to a missing file: it is refused as what it
// is, and nothing comes through the pipe.
TEST(QdxOutput, DevStdoutOnAPipeIsNotARegularFile)
{
    Catalog c;
    const Outcome o = RunWithOutputOnAPipe({"files", c.path, "-o", "/dev/stdout"}, c.dir / "err.txt");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "ファイルの生成に失敗しました: /dev/stdout" + NOT_REGULAR + USE_STANDARD_OUTPUT);
    EXPECT_EQ(o.out, "");
    const Outcome dash = RunWithOutputOnAPipe({"files", c.path, "-o", "-"}, c.dir / "err.txt");
    EXPECT_EQ(dash.status, 0);
    EXPECT_EQ(dash.out.substr(0, 2), "\xFF\xFE");
}

// As root a rename could put a file where a device was: a device node of the test's own,
// a link to it and /dev/null are refused, and each stays the same device.
TEST(QdxOutput, DevicesAreRefusedAndStayDevices)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    Catalog c;
    const dev_t nullDevice = makedev(1, 3);
    ASSERT_EQ(::mknod((c.dir / "null").c_str(), S_IFCHR | 0666, nullDevice), 0);
    ASSERT_EQ(::symlink("null", (c.dir / "link-to-device").c_str()), 0);
    for (const std::string& out : {std::string("/dev/null"), c.dir / "null", c.dir / "link-to-device"}) {
        SCOPED_TRACE(out);
        for (const std::string command : {"files", "folders"}) {
            const Outcome o = Qdx({command, c.path, "-o", out});
            EXPECT_EQ(o.status, 2);
            EXPECT_EQ(o.err, "ファイルの生成に失敗しました: " + out + NOT_REGULAR + USE_STANDARD_OUTPUT);
        }
    }
    EXPECT_EQ(NodeOf("/dev/null"), std::make_pair(mode_t(S_IFCHR), nullDevice));
    EXPECT_EQ(NodeOf(c.dir / "null"), std::make_pair(mode_t(S_IFCHR), nullDevice));
    EXPECT_EQ(NodeOf(c.dir / "link-to-device").first, S_IFLNK);
    EXPECT_EQ(SortedEntries(c.dir.Path()), (std::vector<std::string>{"disk.qdx", "link-to-device", "null"}));
}
