#include "FileListText.h"
#include "NameCodec.h"
#include "QdxCommand.h"
#include "RunQdxInProcess.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

using namespace testtree;

namespace {
// Where the program's standard output or error goes: a pipe, or a pseudo-terminal (raw, so
// the bytes arrive as written).
enum class Sink { pipe, terminal };

struct Channel {
    int reader = -1;  // the test's end
    int writer = -1;  // the program's end
};

Channel OpenChannel(Sink sink)
{
    Channel c;
    if (sink == Sink::pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        return {fds[0], fds[1]};
    }
    c.reader = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (c.reader < 0 || ::grantpt(c.reader) != 0 || ::unlockpt(c.reader) != 0)
        throw std::runtime_error("no pseudo-terminal");
    ::fcntl(c.reader, F_SETFD, FD_CLOEXEC);
    c.writer = ::open(::ptsname(c.reader), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (c.writer < 0)
        throw std::runtime_error("cannot open the terminal's other end");
    struct termios raw;
    ::tcgetattr(c.writer, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(c.writer, TCSANOW, &raw);
    return c;
}

struct ProgramRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Runs the qdx program with its output and error on the given sinks and, when given, a
// file size limit.
ProgramRun RunProgram(std::vector<std::string> args, Sink out = Sink::pipe, Sink err = Sink::pipe,
                      rlim_t fileSizeLimit = RLIM_INFINITY)
{
    args.insert(args.begin(), QDX_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Channel channels[2] = {OpenChannel(out), OpenChannel(err)};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(channels[0].writer, 1);
        ::dup2(channels[1].writer, 2);
        if (fileSizeLimit != RLIM_INFINITY) {
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ProgramRun run;
    std::string* texts[2] = {&run.out, &run.err};
    for (Channel& c : channels)
        ::close(c.writer);
    // Read both until the program's ends are closed (a pipe says end of file, a terminal EIO).
    bool open[2] = {true, true};
    while (open[0] || open[1]) {
        struct pollfd fds[2];
        for (int i = 0; i < 2; ++i)
            fds[i] = {open[i] ? channels[i].reader : -1, POLLIN, 0};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (!open[i] || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(channels[i].reader, buffer, sizeof buffer);
            if (n > 0)
                texts[i]->append(buffer, size_t(n));
            else if (n == 0 || errno != EINTR)
                open[i] = false;
        }
    }
    for (Channel& c : channels)
        ::close(c.reader);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}

// The catalog of the export examples, with one name that holds a byte that is not UTF-8
// and one with letters CP932 lacks.
struct Catalog {
    CTempDir dir;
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
    CTempDir dir;
    WriteFileBytes(dir / "empty.qdx", "");
    Outcome o = Qdx({"info", dir / "empty.qdx"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "folder total: 0\nfile total: 0\nfolders read: 0\nfiles read: 0\ntotal bytes: 0\n");
    EXPECT_EQ(Qdx({"ls", dir / "empty.qdx"}).status, 0);
    EXPECT_EQ(Qdx({"find", dir / "empty.qdx", "x"}).status, 1);
    o = Qdx({"files", dir / "empty.qdx", "-o", dir / "out.txt"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "\xFF\xFE");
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
    EXPECT_EQ(o.out,
              "caf\xE9.mp3\t2024/03/05 17:07\t3k\n"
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
    EXPECT_EQ(ReadFileBytes(c.dir / "u.txt"),
              "\xFF\xFE" + Utf16Bytes(u"\\Music\\caf\uFFFD.mp3\r\n\\Music\\写真\u00E9.jpg\r\n"));
    ASSERT_EQ(Qdx({"files", c.path, "\\Music", "--encoding", "ansi", "-o", c.dir / "a.txt"}).status, 0);
    EXPECT_EQ(ReadFileBytes(c.dir / "a.txt"), "\\Music\\caf?.mp3\r\n\\Music\\\x8e\xca\x90\x5e?.jpg\r\n");
    ASSERT_EQ(Qdx({"folders", c.path, "--counts", "with", "--encoding", "ansi", "-o", c.dir / "f.txt"}).status, 0);
    EXPECT_EQ(ReadFileBytes(c.dir / "f.txt"),
              " : 6 / 0.0MB\r\nDocs : 3 / 0.0MB\r\nDocs\\Old : 1 / 0.0MB\r\nMusic : 2 / 0.0MB\r\n");
    const Outcome o = Qdx({"files", c.path, "-o", c.dir / "no/such/dir.txt"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "ファイルの生成に失敗しました: " + (c.dir / "no/such/dir.txt") +
                         " (ファイルまたはフォルダが見つかりません)\n");
}

namespace {
// A byte count as the messages group it: "5,000".
std::string Grouped(size_t n)
{
    std::string digits = std::to_string(n);
    for (ptrdiff_t at = ptrdiff_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), 1, ',');
    return digits;
}
}  // namespace

TEST(Qdx, Errors)
{
    Catalog c;
    Outcome o = Qdx({"info", c.dir / "missing.qdx"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, (c.dir / "missing.qdx") + " が見つかりませんでした。\n");
    const std::string bytes = ReadFileBytes(c.path);
    WriteFileBytes(c.dir / "cut.qdx", bytes.substr(0, bytes.size() / 2));
    o = Qdx({"ls", c.dir / "cut.qdx"});
    EXPECT_EQ(o.status, 2);
    // The file and what is wrong with it, in the viewer's words.
    EXPECT_EQ(o.err, "予期しないファイル形式です。\n" + (c.dir / "cut.qdx") + ": 途中で切れています (" +
                         Grouped(bytes.size() / 2) + " バイト)\n");
    WriteFileBytes(c.dir / "text.qdx", "a text file, not a catalog, long enough to hold a header\n");
    o = Qdx({"info", c.dir / "text.qdx"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "予期しないファイル形式です。\n" + (c.dir / "text.qdx") + ": カタログではありません\n");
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
    // A misuse names the problem and where the usage is, not the whole usage above which
    // the problem would scroll out of view; run bare, qdx shows the whole usage.
    for (const std::vector<std::string>& misuse :
         {std::vector<std::string>{"ls", c.path, "a", "b"}, {"diff", c.path, c.path, c.path}}) {
        o = Qdx(misuse);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "qdx: too many arguments\nqdx --help で使い方を表示します。\n");
    }
    o = Qdx({});
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, Qdx({"--help"}).out);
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
    EXPECT_EQ(ReadFileBytes(c.dir / "x.txt").substr(0, 2), "\xFF\xFE");
}

// Every cut of a catalog, at any byte but the first, is a damaged file: inside a number or
// inside a name line, it is refused with the usual message, the file and that it is cut
// short, and prints nothing else.
TEST(Qdx, EveryCutOfACatalogIsRefused)
{
    Catalog c;
    const std::string bytes = ReadFileBytes(c.path);
    ASSERT_GT(bytes.size(), 300u);
    const std::string cut = c.dir / "cut.qdx";
    for (size_t size = 1; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        WriteFileBytes(cut, bytes.substr(0, size));
        const Outcome o = Qdx({"ls", cut});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err,
                  "予期しないファイル形式です。\n" + cut + ": 途中で切れています (" + Grouped(size) + " バイト)\n");
        EXPECT_EQ(o.out, "");
    }
}

// An export that runs into the file size limit is a write error like any other: the
// program says why and exits with 2, instead of being killed by SIGXFSZ, and leaves no
// temporary and the earlier file as it was.
TEST(Qdx, FileSizeLimitIsReportedNotFatal)
{
    CTempDir dir;
    CTestTree tree;
    for (int i = 0; i < 3000; ++i)
        tree.AddFile(tree.Root(),
                     u"a-rather-long-file-name-for-the-list-" + std::u16string(1, char16_t(u'a' + i % 26)));
    tree.Store(dir / "big.qdx");
    WriteFileBytes(dir / "out.txt", "old");
    const ProgramRun run = RunProgram({"files", dir / "big.qdx", "-o", dir / "out.txt"}, Sink::pipe, Sink::pipe, 16384);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(dir / "out.txt"), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(" (ファイルサイズの上限を超えました)\n")) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "old");
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.qdx", "out.txt"}));
}

namespace {
// A name as it is stored, as its exact bytes, and as a terminal is shown it.
struct ShownName {
    std::u16string stored;
    std::string bytes, onTerminal;
};
}  // namespace

// Names that would steer a terminal (escape sequences, other control characters, bytes
// that are not UTF-8) reach a terminal as \ooo; a pipe gets the exact bytes, so scripts
// see the names as they are. The command's own tabs and backslashes stay.
TEST(Qdx, NamesReachATerminalEscapedAndAPipeExact)
{
    const ShownName files[] = {
        {u"red\x1b[31m.txt", "red\x1b[31m.txt", "red\\033[31m.txt"},
        {u"title\x1b]0;pwned\x07.txt", "title\x1b]0;pwned\x07.txt", "title\\033]0;pwned\\007.txt"},
        {u"csi\u009B2J.txt",
         "csi\xC2\x9B"
         "2J.txt",
         "csi\\302\\2332J.txt"},
        {u"del\x7F.txt", "del\x7F.txt", "del\\177.txt"},
        {u"tab\tname.txt", "tab\tname.txt", "tab\\011name.txt"},
        {u"caf\xDCE9.mp3", "caf\xE9.mp3", "caf\\351.mp3"},
        {u"写真 \U0001F600.jpg", "写真 \xF0\x9F\x98\x80.jpg", "写真 \xF0\x9F\x98\x80.jpg"},
    };
    const ShownName folder{u"dir\x1b[2J", "dir\x1b[2J", "dir\\033[2J"};
    CTempDir dir;
    CTestTree tree;
    for (const ShownName& f : files)
        tree.AddFile(tree.Root(), f.stored);
    tree.AddFile(tree.AddFolder(tree.Root(), folder.stored), u"x.txt");
    const std::string catalog = dir / "names.qdx";
    tree.Store(catalog);
    WriteFileBytes(dir / "empty.qdx", "");
    const std::string tail = "\t" + EncodeNativeName(FormatFileDate(FILETIME::FromValue(0))) + "\t1k\n";

    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        auto shown = [&](const ShownName& n) { return terminal ? n.onTerminal : n.bytes; };
        std::string ls, list;
        for (const ShownName& f : files) {
            ls += shown(f) + tail;
            list += "\\" + shown(f) + "\n";
        }
        list += "\\" + shown(folder) + "\\x.txt\n";
        const struct {
            std::vector<std::string> args;
            std::string out;
        } commands[] = {
            {{"ls", catalog}, ls},
            {{"files", catalog}, list},
            {{"folders", catalog}, shown(folder) + "\n"},
            {{"find", catalog, "dir"}, "\\" + shown(folder) + "\\\n"},
            {{"find", catalog, "x.txt"}, "\\" + shown(folder) + "\\x.txt\n"},
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(c.args[0]);
            const ProgramRun run = RunProgram(c.args, terminal ? Sink::terminal : Sink::pipe);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, c.out);
            EXPECT_EQ(run.err, "");
        }
        // diff from an empty catalog: every name added, shown by the same rule; on a
        // terminal the table keeps its seven columns, and the counts follow on standard error.
        const ProgramRun diff =
            RunProgram({"diff", dir / "empty.qdx", catalog}, terminal ? Sink::terminal : Sink::pipe);
        EXPECT_EQ(diff.status, 1);
        for (const ShownName& f : files)
            EXPECT_NE(diff.out.find("+ \\" + shown(f) + "\n"), std::string::npos) << shown(f);
        EXPECT_NE(diff.out.find("+ \\" + shown(folder) + "\\\n"), std::string::npos);
        EXPECT_EQ(diff.err.empty(), !terminal) << diff.err;
        if (terminal) {
            const ProgramRun table = RunProgram({"diff", "--format=tsv", dir / "empty.qdx", catalog}, Sink::terminal);
            std::istringstream lines(table.out);
            int count = 0;
            for (std::string line; std::getline(lines, line); ++count)
                EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 6) << line;
            EXPECT_EQ(count, int(std::size(files)) + 2);
        }
        // Messages on standard error that hold a path or an argument follow the same rule.
        const Sink err = terminal ? Sink::terminal : Sink::pipe;
        const std::string gone = dir / "\x1b[2Jgone.qdx";
        ProgramRun run = RunProgram({"info", gone}, Sink::pipe, err);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, (terminal ? dir / "\\033[2Jgone.qdx" : gone) + " が見つかりませんでした。\n");
        run = RunProgram({"ls", catalog, "--\x1b[2J"}, Sink::pipe, err);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(
            run.err.starts_with(terminal ? "qdx: unknown option --\\033[2J\n" : "qdx: unknown option --\x1b[2J\n"))
            << run.err;
    }
}
