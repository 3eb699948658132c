#include "QdxCommand.h"

#include "CatalogReader.h"
#include "FileListText.h"
#include "FolderInfo.h"
#include "FolderLabel.h"
#include "ListExport.h"
#include "NameCodec.h"
#include "PathNavigation.h"
#include "SearchEngine.h"
#include "SearchResult.h"
#include "SearchResultList.h"
#include "ViewerIds.h"
#include "ViewerStrings.h"
#include "WildcardMatch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_HITS = 1;
constexpr int EXIT_ERROR = 2;

constexpr const char* USAGE =
    "Usage:\n"
    "  qdx info FILE\n"
    "      the header's totals, the folders and files read, the total bytes\n"
    "  qdx ls FILE [PATH]\n"
    "      the files of a folder: name TAB date TAB size (as the file list shows them)\n"
    "  qdx find FILE TEXT [--type files|folders|both] [--from PATH]\n"
    "      the paths of the hits in search order (exit 1 when there is none)\n"
    "  qdx files FILE [PATH] [--encoding utf16le|ansi] [-o OUT]\n"
    "      the file-list export of a folder and everything below it\n"
    "  qdx folders FILE [PATH] [--counts off|with|without] [--encoding utf16le|ansi] [-o OUT]\n"
    "      the folder-list export of a folder and everything below it\n"
    "\n"
    "FILE is a structure file (.qdx); a zero-length file is an empty catalog.\n"
    "PATH is a path as the viewer's path bar takes it (\\Docs\\2024; only the backslash\n"
    "separates, case is ignored); the default is the top folder. A PATH naming a file\n"
    "stands for the folder holding it. Without -o the lines go to standard output as UTF-8\n"
    "with LF; with -o, OUT holds exactly the bytes of the viewer's export file (default\n"
    "encoding utf16le). Put -- before a TEXT or PATH that begins with \"-\".\n"
    "\n"
    "Names are printed as they are stored: bytes that are not UTF-8 come out as they were on\n"
    "the disk. Only on a terminal (standard output, and standard error for messages) is each\n"
    "byte of a control character (U+0000-U+001F, U+007F-U+009F) and each byte that is not\n"
    "UTF-8 shown as \\ and three octal digits, as in \\033 for ESC, so that no name can steer\n"
    "the terminal; the backslash itself stays as it is, as it separates the path.\n"
    "Exit status: 0 success, 1 find without hits, 2 any error.\n";

// Text for a terminal: the bytes of control characters (C0, DEL, C1) and bytes that are not
// UTF-8 become \ooo, the way `ls -b` shows them; everything else passes unchanged.
std::string TerminalBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        size_t length = DecodeUtf8Sequence(bytes.substr(i), cp);
        const bool shown = length != 0 && cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
        if (length == 0)
            length = 1;
        if (shown) {
            out.append(bytes.substr(i, length));
        } else {
            for (size_t k = 0; k < length; ++k) {
                const auto b = uint8_t(bytes[i + k]);
                out += '\\';
                out += char('0' + (b >> 6));
                out += char('0' + ((b >> 3) & 7));
                out += char('0' + (b & 7));
            }
        }
        i += length;
    }
    return out;
}

bool IsTerminal(FILE* stream)
{
    const int fd = fileno(stream);
    return fd >= 0 && ::isatty(fd);
}

struct Arguments {
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> type, from, encoding, counts, output;
};

class CQdx {
public:
    CQdx(FILE* out, FILE* err) : m_out(out), m_err(err), m_bOutTerminal(IsTerminal(out)), m_bErrTerminal(IsTerminal(err))
    {
    }

    int Run(int argc, char** argv);
    void Release() { (void)m_load.m_pRoot.release(); }

private:
    int Usage(const char* problem);
    int Fail(std::u16string_view text);
    bool Parse(int argc, char** argv, Arguments& args, std::string& problem);
    bool Load(const std::string& path);
    // The folder PATH names (the top folder when absent); null after reporting an error.
    // Sets *pEmpty when there is no tree and no PATH was given.
    CFolderInfo* Folder(const std::optional<std::string>& path, bool& empty);
    // One line of out: text (names; exact bytes, or shown safely on a terminal), then tail
    // (the command's own text) as it is.
    void Line(std::u16string_view text, std::u16string_view tail = {});
    // A text holding names or paths for err, by the same rule.
    std::string ErrText(std::string_view bytes) const { return m_bErrTerminal ? TerminalBytes(bytes) : std::string(bytes); }

    int Info();
    int Ls(const Arguments& args);
    int Find(const Arguments& args);
    int Export(const Arguments& args, bool folders);

    FILE* m_out;
    FILE* m_err;
    bool m_bOutTerminal;
    bool m_bErrTerminal;
    CCatalogLoad m_load;
    std::string m_buffer;
};

void CQdx::Line(std::u16string_view text, std::u16string_view tail)
{
    m_buffer = EncodeNativeName(text);
    if (m_bOutTerminal)
        m_buffer = TerminalBytes(m_buffer);
    m_buffer += EncodeNativeName(tail);
    m_buffer += '\n';
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
}

int CQdx::Usage(const char* problem)
{
    std::fprintf(m_err, "qdx: %s\n%s", ErrText(problem).c_str(), USAGE);
    return EXIT_ERROR;
}

int CQdx::Fail(std::u16string_view text)
{
    std::string bytes = ErrText(EncodeNativeName(text));
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), m_err);
    return EXIT_ERROR;
}

bool CQdx::Parse(int argc, char** argv, Arguments& args, std::string& problem)
{
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            args.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        bool haveValue = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        std::optional<std::string>* slot = nullptr;
        if (name == "--type")
            slot = &args.type;
        else if (name == "--from")
            slot = &args.from;
        else if (name == "--encoding")
            slot = &args.encoding;
        else if (name == "--counts")
            slot = &args.counts;
        else if (name == "-o" || name == "--output")
            slot = &args.output;
        if (!slot) {
            problem = "unknown option " + arg;
            return false;
        }
        if (!haveValue) {
            if (i + 1 >= argc) {
                problem = "option " + name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        *slot = value;
    }
    return true;
}

bool CQdx::Load(const std::string& path)
{
    m_load = LoadCatalog(path);
    if (m_load.m_status == LoadStatus::loaded)
        return true;
    Fail(m_load.m_strMessage);
    return false;
}

CFolderInfo* CQdx::Folder(const std::optional<std::string>& path, bool& empty)
{
    empty = false;
    if (!m_load.m_pRoot) {
        if (!path) {
            empty = true;
            return nullptr;
        }
        Fail(TEXT_PATH_NOT_FOUND);
        return nullptr;
    }
    if (!path)
        return m_load.m_pRoot.get();
    CSearchResult target;
    if (!ResolvePath(*m_load.m_pRoot, Utf8ToUtf16(*path), target)) {
        Fail(TEXT_PATH_NOT_FOUND);
        return nullptr;
    }
    return target.m_pFolder;
}

int CQdx::Info()
{
    const CFolderInfo* root = m_load.m_pRoot.get();
    std::fprintf(m_out, "folder total: %lld\n", (long long)m_load.m_header.m_folderTotal);
    std::fprintf(m_out, "file total: %lld\n", (long long)m_load.m_header.m_fileTotal);
    std::fprintf(m_out, "folders read: %lld\n", (long long)m_load.m_loadedFolders);
    std::fprintf(m_out, "files read: %lld\n", (long long)m_load.m_loadedFiles);
    std::fprintf(m_out, "total bytes: %llu\n", root ? (unsigned long long)uint64_t(root->m_totalSize) : 0ULL);
    return EXIT_OK;
}

int CQdx::Ls(const Arguments& args)
{
    if (args.positional.size() > 2)
        return Usage("too many arguments");
    bool empty;
    const std::optional<std::string> path =
        args.positional.size() == 2 ? std::optional<std::string>(args.positional[1]) : std::nullopt;
    const CFolderInfo* folder = Folder(path, empty);
    if (!folder)
        return empty ? EXIT_OK : EXIT_ERROR;
    std::u16string tail;
    for (const CFileInfo& file : folder->m_files) {
        tail.assign(u"\t");
        tail += FormatFileDate(file.m_findData.ftLastWriteTime);
        tail += u'\t';
        tail += FormatSizeKB(file.GetSize());
        Line(file.m_findData.cFileName(), tail);
    }
    return EXIT_OK;
}

int CQdx::Find(const Arguments& args)
{
    if (args.positional.size() != 2)
        return Usage(args.positional.size() < 2 ? "find needs FILE and TEXT" : "too many arguments");
    const std::u16string text = Utf8ToUtf16(args.positional[1]);
    if (text.empty())
        return Usage("the search text is empty");
    SearchType type = SearchType::SEARCH_BOTH;
    if (args.type) {
        if (*args.type == "files")
            type = SearchType::SEARCH_FILES;
        else if (*args.type == "folders")
            type = SearchType::SEARCH_FOLDERS;
        else if (*args.type != "both")
            return Usage("--type takes files, folders or both");
    }
    bool empty;
    CFolderInfo* start = Folder(args.from, empty);
    if (!start)
        return empty ? EXIT_NO_HITS : EXIT_ERROR;
    CSearchResultList results;
    const std::atomic<bool> never{false};
    SearchFolder(*start, CNamePattern(MakeSearchPattern(text)), type != SearchType::SEARCH_FILES,
                 type != SearchType::SEARCH_FOLDERS, never, results);
    for (const CSearchResult& hit : results)
        Line(hit.m_strPath);
    return results.empty() ? EXIT_NO_HITS : EXIT_OK;
}

int CQdx::Export(const Arguments& args, bool folders)
{
    if (args.positional.size() > 2)
        return Usage("too many arguments");
    ExportEncoding encoding = ExportEncoding::utf16le;
    if (args.encoding) {
        if (*args.encoding == "ansi")
            encoding = ExportEncoding::ansi;
        else if (*args.encoding != "utf16le")
            return Usage("--encoding takes utf16le or ansi");
    }
    CountDisplayMode mode = CountDisplayMode::off;
    if (args.counts) {
        if (!folders)
            return Usage("--counts belongs to the folders command");
        if (*args.counts == "with")
            mode = CountDisplayMode::withSubfolders;
        else if (*args.counts == "without")
            mode = CountDisplayMode::withoutSubfolders;
        else if (*args.counts != "off")
            return Usage("--counts takes off, with or without");
    }
    bool empty;
    const std::optional<std::string> path =
        args.positional.size() == 2 ? std::optional<std::string>(args.positional[1]) : std::nullopt;
    const CFolderInfo* folder = Folder(path, empty);
    if (!folder && !empty)
        return EXIT_ERROR;
    if (args.output) {
        // An empty catalog exports an empty list.
        const CFolderInfo blank;
        const CFolderInfo& source = folder ? *folder : blank;
        const CExportReport report = folders ? ExportFolderListToFile(*args.output, source, mode, encoding)
                                             : ExportFileListToFile(*args.output, source, encoding);
        return report.m_bSucceeded ? EXIT_OK : Fail(report.m_strMessage);
    }
    if (!folder)
        return EXIT_OK;
    const ListLineSink sink = [this](std::u16string_view line) { Line(line); };
    if (folders)
        ForEachFolderListLine(std::u16string_view(), *folder, mode, sink);
    else
        ForEachFileListLine(*folder, sink);
    return EXIT_OK;
}

int CQdx::Run(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(USAGE, m_out);
        return EXIT_OK;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, m_out);
            return EXIT_OK;
        }
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    if (command != "info" && command != "ls" && command != "find" && command != "files" && command != "folders")
        return Usage(("unknown command " + command).c_str());
    Arguments args;
    std::string problem;
    if (!Parse(argc, argv, args, problem))
        return Usage(problem.c_str());
    if (args.positional.empty())
        return Usage("FILE is missing");
    if ((args.type || args.from) && command != "find")
        return Usage("--type and --from belong to the find command");
    if ((args.encoding || args.output) && command != "files" && command != "folders")
        return Usage("--encoding and -o belong to the files and folders commands");
    if (command == "info" && args.positional.size() > 1)
        return Usage("too many arguments");
    if (!Load(args.positional[0]))
        return EXIT_ERROR;
    if (command == "info")
        return Info();
    if (command == "ls")
        return Ls(args);
    if (command == "find")
        return Find(args);
    return Export(args, command == "folders");
}
}  // namespace

int RunQdx(int argc, char** argv, FILE* out, FILE* err, bool exitAtOnce)
{
    CQdx qdx(out, err);
    int status = qdx.Run(argc, argv);
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "qdx: cannot write the output: %s\n", std::strerror(errno));
        status = EXIT_ERROR;
    }
    std::fflush(err);
    if (exitAtOnce) {
        qdx.Release();
        std::_Exit(status);
    }
    return status;
}
