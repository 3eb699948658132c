/*
 * Turns a command line into one exit status. RunQdx makes the session, lets Run pick the command
 * from argv[1], and afterwards flushes the output and settles the final status. Commands over
 * several catalogs get the raw arguments and parse them on their own, while those on one catalog
 * go through RunOneCatalog, which parses, checks the options in two steps and calls the handler
 * found in COMMANDS. The session, with its two streams, is shared by all of this and lives until
 * RunQdx ends.
 */
#include "QdxCommand.h"

#include "QdxCatalogCommands.h"
#include "QdxDiff.h"
#include "QdxDupes.h"
#include "QdxLibrary.h"
#include "QdxOptions.h"
#include "QdxSession.h"
#include "QdxTestOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {
// The leading newline leaves a blank line after USAGE, which ends with a newline of its own.
constexpr const char* LIBRARY_USAGE_HEAD = "\nSeveral catalogs, the library (LABEL TAB PATH lines):\n";

// One string joined from adjacent literals, so each line needs its own \n and a backslash meant
// for the reader is doubled. The exit statuses, defaults and option names told here are not
// derived from the code that carries them out; a change there has to be repeated here by hand.
constexpr const char* USAGE =
    "Usage:\n"
    "  qdx info FILE\n"
    "      the header's totals, the folders and files read, the total bytes, and what the\n"
    "      save recorded after the tree: its volume's facts and the files' hash coverage\n"
    "  qdx ls FILE [PATH]\n"
    "      the files of a folder: name TAB date TAB size (as the file list shows them)\n"
    "  qdx find FILE TEXT [--type files|folders|both] [--from PATH] [MATCHING]\n"
    "           [--size [+|-]N] [--newer DATE] [--older DATE] [--attr LIST] [--ext LIST]\n"
    "      the paths of the hits in search order (exit 1 when there is none)\n"
    "  qdx files FILE [PATH] [--encoding utf16le|ansi] [-o OUT|-]\n"
    "      the file-list export of a folder and everything below it\n"
    "  qdx folders FILE [PATH] [--counts off|with|without] [--encoding utf16le|ansi] [-o OUT|-]\n"
    "      the folder-list export of a folder and everything below it\n"
    "  qdx du FILE [PATH] [--depth N] [--top N] [--sort size|name|count] [-h]\n"
    "      the folders under PATH down to N levels (default 1; 0: PATH alone) with their\n"
    "      byte totals and file counts, largest first (--sort name: in path order, count:\n"
    "      most files first); --top N prints the first N lines, -h sizes in KB, MB, GB\n"
    "      (1024). Into a pipe SIZE TAB FILES TAB PATH; on a terminal columns, the share\n"
    "      of PATH and a bar. Read in one pass (two when PATH names a file), keeping only\n"
    "      the lines to print\n"
    "  qdx diff OLD NEW [--moved] [--totals] [--attrs] [--format text|tsv] [--summary]\n"
    "      what changed from OLD to NEW, one line each in path order: + added, - removed,\n"
    "      ~ changed (size or write time; --attrs: also attributes, creation time),\n"
    "      > OLD -> NEW moved (--moved: same name, size and write time). A folder's path\n"
    "      ends with \\; --totals lists folders whose byte total changed, with the change\n"
    "      after a tab. --format tsv: kind, path, old size, new size, old time, new time,\n"
    "      old path (of a move). Counts on stderr on a terminal or with --summary.\n"
    "      ! other content: both saved with hashes, same size and write time, other hash.\n"
    "      Exit status 0 no difference, 1 differences, 2 an error.\n"
    "  qdx verify FILE [FOLDER] [--quick] [--summary]\n"
    "      the folder as it is now against FILE, in diff's lines (FILE as OLD): + - ~, and\n"
    "      ! for a file whose content differs though its size and write time agree (FILE\n"
    "      saved with hashes, the files hashed again; --quick: names, sizes, times only).\n"
    "      Without FOLDER, the disk FILE was saved from is found by its UUID, else its\n"
    "      label, and the saved folder on it. A folder that cannot be read is named on\n"
    "      stderr and what is below it left out. Progress on a terminal; counts on stderr\n"
    "      on a terminal or with --summary. Exit status 0 no difference, 1 differences,\n"
    "      2 an error (also when nothing differs but a folder could not be read).\n"
    "  qdx dupes --library | FILE... [--min-size N] [--by content|name-size|size]\n"
    "            [--any-time] [--across] [--format text|tsv] [--summary]\n"
    "      files believed to hold the same content, in groups, most bytes to free first.\n"
    "      確実 (certain): both saved with hashes (Brindlet /hash), same size and hash.\n"
    "      推定 (probable): same name, size and write time (--any-time: any time), where\n"
    "      either file has no hash. 候補: same size only (--by size). The default takes\n"
    "      content where both files are hashed and name-size otherwise; --by content or\n"
    "      --by name-size takes one rule alone. Empty files are left out unless\n"
    "      --min-size 0 (N as --size takes it, without a sign). --across: only groups on\n"
    "      two catalogs or more. A group's line (kind, files, size, bytes to free), then\n"
    "      LABEL TAB PATH for each file; --format tsv: group, kind, size, label, path,\n"
    "      time. Exit status 0 groups, 1 none, 2 an error (a catalog that could not be\n"
    "      read is named; the others are still answered).\n"
    "  qdx copies FILE [PATH] [--with A.qdx B.qdx ...] [--fewer-than N | --only-here]\n"
    "             [--min-size N] [--by ...] [--any-time] [--format text|tsv] [--summary]\n"
    "      each file under PATH with the number of other catalogs (the library's, or\n"
    "      those after --with) holding the same content by dupes' rules, and their labels\n"
    "      and kinds, below a line per folder: its files, bytes and how much of it is on\n"
    "      which catalog. --fewer-than N: only files with fewer copies (--only-here: no\n"
    "      copy at all, what is lost with this disk). --format tsv: copies, path, size,\n"
    "      time, then label and kind of each copy. Exit status 0 files listed, 1 none,\n"
    "      2 an error.\n"
    "\n"
    "MATCHING, each off unless given (TEXT is then a wildcard pattern, case counts):\n"
    "  -i, --ignore-case  upper and lower case alike (Unicode case folding)\n"
    "  --width            half-width and full-width forms alike (ＡＢＣ = ABC, ｶﾞ = ガ)\n"
    "  --kana             hiragana and katakana alike\n"
    "  --romaji           TEXT is romaji: shashin finds しゃしん, シャシン, 写真 (Migemo)\n"
    "  --regex            TEXT is a regular expression (PCRE2), found anywhere in a name\n"
    "\n"
    "FILE is a structure file (.qdx); a zero-length file is an empty catalog.\n"
    "PATH is a path as the viewer's path bar takes it (\\Docs\\2024; only the backslash\n"
    "separates, case is ignored); the default is the top folder. A PATH naming a file\n"
    "stands for the folder holding it. Without -o the lines go to standard output as UTF-8\n"
    "with LF; with -o, OUT holds exactly the bytes of the viewer's export file (default\n"
    "encoding utf16le). OUT is replaced only when it is a regular file other than FILE;\n"
    "-o - writes those bytes to standard output (a pipe or a file, not a terminal).\n"
    "Put -- before a TEXT or PATH that begins with \"-\".\n"
    "\n"
    "Names are printed as they are stored: bytes that are not UTF-8 come out as they were on\n"
    "the disk. Only on a terminal (standard output, and standard error for messages) is each\n"
    "byte of a control character (U+0000-U+001F, U+007F-U+009F) and each byte that is not\n"
    "UTF-8 shown as \\ and three octal digits, as in \\033 for ESC, so that no name can steer\n"
    "the terminal; the backslash itself stays as it is, as it separates the path.\n"
    "Exit status: 0 success, 1 find without hits or diff with differences, 2 any error.\n"
    "\n"
    "find's filters narrow the name search; all given must hold. With a filter, TEXT may be\n"
    "empty or left out: the filters alone choose.\n"
    "  --size +N    more than N bytes; -N less than N; N exactly N. N takes a unit:\n"
    "               k M G T (also KiB MiB GiB TiB) are powers of 1024, kB MB GB TB powers\n"
    "               of 1000, any case. Sizes are compared exactly, not rounded up to the\n"
    "               unit first. Repeat for a range: --size +1M --size -1G\n"
    "  --newer DATE written at or after DATE; --older DATE written before DATE. DATE is\n"
    "               YYYY-MM-DD or YYYY/MM/DD, optionally with \" HH:MM[:SS]\", local time\n"
    "               as the viewer shows times.\n"
    "  --attr LIST  hidden, readonly, system, archive, separated by commas, as stored in\n"
    "               the catalog; -NAME or no-NAME asks for entries without it\n"
    "               (--attr hidden,-system).\n"
    "  --ext LIST   extensions separated by commas (mp4,mkv; .mp4 and *.mp4 too; case is\n"
    "               ignored; tar.gz finds a.tar.gz).\n"
    "Size and extension describe files only: with either, no folder is a hit. Write time\n"
    "and attributes apply to folders as well.\n"
    "\n"
    "info, find, files and folders (without -o) read the catalog in one pass (two when PATH\n"
    "names a file) without holding its tree; they keep their\n"
    "lines in a temporary file until the end, as a folder's files and totals follow its\n"
    "subfolders in the catalog. On a damaged catalog the message and exit status are those\n"
    "of a whole load; lines printed before the damage was reached may differ.\n";

// The caller picks the stream: standard output when help was asked for, so that it can be piped,
// and the error stream when the command was missing. The library's part comes last because its
// heading introduces the text that follows it. fputs takes the texts as they are, so a percent
// sign in them would need no escaping.
void PrintUsage(FILE* to)
{
    std::fputs(USAGE, to);
    std::fputs(LIBRARY_USAGE_HEAD, to);
    std::fputs(QDX_LIBRARY_USAGE, to);
}

// Each one-catalog command's own part, once its options were found to belong to it.
constexpr struct {
    QdxCatalogCommand command;
    // The arguments are passed as non-const, so a handler may alter them; they belong to the one
    // RunOneCatalog call and nothing reads them after the handler returns.
    int (*run)(CQdxSession&, CQdxArguments&);
} COMMANDS[] = {
    {QDX_INFO, RunQdxInfo},       {QDX_LS, RunQdxLs}, {QDX_FIND, RunQdxFind},     {QDX_FILES, RunQdxFiles},
    {QDX_FOLDERS, RunQdxFolders}, {QDX_DU, RunQdxDu}, {QDX_VERIFY, RunQdxVerify},
};

// --help anywhere before "--", or as the command.
bool HelpAsked(int argc, char** argv)
{
    // Needs argc of at least 2, which Run has checked before calling.
    const std::string_view command = argv[1];
    // The short -h and the bare word count only in the command's place. Further on they mean
    // something else: "qdx du FILE -h" asks for readable sizes, and "qdx find FILE help" looks for
    // the text help.
    if (command == "--help" || command == "-h" || command == "help")
        return true;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return true;
        // What follows "--" is plain text, so "qdx find FILE -- --help" searches for --help
        // instead of printing the usage.
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    return false;
}

// The order of the checks decides which message a wrong command line gets: first what the parser
// refuses, then options that can be judged without FILE, then the missing FILE, then the remaining
// options. A handler is reached only after all of them, so it can read positional[0] without
// testing for it.
int RunOneCatalog(CQdxSession& session, QdxCatalogCommand command, int argc, char** argv)
{
    CQdxArguments args;
    std::string problem;
    if (!ParseQdxArguments(argc, argv, args, problem))
        return session.Usage(problem);
    // Asked before the checks below, which are those of a find in one FILE: with --library there
    // need not be a FILE, and "FILE is missing" would be the wrong answer. The find over several
    // catalogs does its own refusing.
    if (command == QDX_FIND && QdxFindsInSeveral(args))
        return RunQdxFindInSeveral(session, args);
    if (const char* misplaced = QdxMisplacedOption(args, command, QdxOptionCheck::beforeFile))
        return session.Usage(misplaced);
    if (args.positional.empty())
        return session.Usage("FILE is missing");
    if (const char* misplaced = QdxMisplacedOption(args, command, QdxOptionCheck::afterFile))
        return session.Usage(misplaced);
    // A command added to QdxCatalogCommandNamed needs a row in COMMANDS too; without one the loop
    // falls through and the program ends with the error status and no message.
    for (const auto& c : COMMANDS)
        if (c.command == command)
            return c.run(session, args);
    return QDX_EXIT_ERROR;  // every command has its row
}

int Run(CQdxSession& session, int argc, char** argv)
{
    // Must come first, as everything below reads argv[1]. The error status lets a script notice
    // that it gave no command, though the usage is printed just as for --help.
    if (argc < 2) {
        // Run bare: the whole usage, as the start of learning the command.
        PrintUsage(session.Err());
        return QDX_EXIT_ERROR;
    }
    // Looked for before the command is, so --help also works after an unknown command name, and no
    // catalog is opened when it is given.
    if (HelpAsked(argc, argv)) {
        PrintUsage(session.Out());
        return QDX_EXIT_OK;
    }
    const std::string command = argv[1];
    // These four get the whole argv and the bare streams instead of the session, so what they
    // print does not pass through the session's own reporting. The hint is handed to those that
    // take it, to end their usage messages like the others.
    if (command == "diff")
        return RunQdxDiff(argc, argv, session.Out(), session.Err(), QDX_HELP_HINT);
    if (command == "dupes")
        return RunQdxDupes(argc, argv, session.Out(), session.Err(), QDX_HELP_HINT);
    if (command == "copies")
        return RunQdxCopies(argc, argv, session.Out(), session.Err(), QDX_HELP_HINT);
    if (command == "library")
        return RunQdxLibrary(argc, argv, session.Out(), session.Err());
    // Left without a value here, and read only after QdxCatalogCommandNamed has returned true.
    QdxCatalogCommand oneCatalog;
    if (!QdxCatalogCommandNamed(command, oneCatalog))
        return session.Usage("unknown command " + command);
    return RunOneCatalog(session, oneCatalog, argc, argv);
}
}  // namespace

int RunQdx(int argc, char** argv, FILE* out, FILE* err, bool exitAtOnce)
{
    // The reading mode is copied from the global test options into this call's session here, so
    // they have to be set before RunQdx is called.
    CQdxSession session(out, err, g_qdxTestOptions.m_reading);
    int status = Run(session, argc, argv);
    // Output is buffered, so a full disk may show only at this flush; ferror also catches a write
    // that failed earlier, when the last flush itself succeeds. Either one replaces the command's
    // status, so that a cut-off listing is not taken for success, nor for a find without hits.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "qdx: cannot write the output: %s\n", std::strerror(errno));
        status = QDX_EXIT_ERROR;
    }
    std::fflush(err);
    // _Exit runs no destructors and no atexit handlers and need not flush stdio. Both streams are
    // therefore flushed above, and Release is called by hand because the session's destructor will
    // not run. Anything added later that relies on cleanup at scope end has to be done before this
    // point.
    if (exitAtOnce) {
        session.Release();
        std::_Exit(status);
    }
    // Reached by a caller that goes on running in the same process; here the session is destroyed
    // in the normal way, while out and err stay open for the caller.
    return status;
}
