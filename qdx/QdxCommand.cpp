#include "QdxCommand.h"

#include "ArchiveException.h"
#include "CatalogReader.h"
#include "CaseFold.h"
#include "CatalogSource.h"
#include "CatalogStream.h"
#include "ExportFile.h"
#include "FileListText.h"
#include "FolderInfo.h"
#include "FolderLabel.h"
#include "ListExport.h"
#include "MatchOptions.h"
#include "NameMatcher.h"
#include "NameCodec.h"
#include "PathNavigation.h"
#include "QdxDiff.h"
#include "QdxLibrary.h"
#include "RegularFile.h"
#include "SearchEngine.h"
#include "SearchFilter.h"
#include "SearchResult.h"
#include "SearchResultList.h"
#include "TerminalText.h"
#include "ViewerIds.h"
#include "ViewerStrings.h"
#include "WildcardMatch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_HITS = 1;
constexpr int EXIT_ERROR = 2;
constexpr const char* TYPE_USAGE = "--type takes files, folders or both";
constexpr const char* MATCH_USAGE = "--romaji and --regex cannot be used together";
// After a misuse: the problem stays in view instead of scrolling away above the whole usage.
constexpr const char* HELP_HINT = "qdx --help で使い方を表示します。\n";
constexpr const char* LIBRARY_USAGE_HEAD = "\nSeveral catalogs, the library (LABEL TAB PATH lines):\n";

// --type's value (both when it is not given); false for any other word.
bool ParseSearchType(const std::optional<std::string>& word, SearchType& type)
{
    type = SearchType::SEARCH_BOTH;
    if (!word || *word == "both")
        return true;
    if (*word == "files")
        type = SearchType::SEARCH_FILES;
    else if (*word == "folders")
        type = SearchType::SEARCH_FOLDERS;
    else
        return false;
    return true;
}

constexpr const char* USAGE =
    "Usage:\n"
    "  qdx info FILE\n"
    "      the header's totals, the folders and files read, the total bytes\n"
    "  qdx ls FILE [PATH]\n"
    "      the files of a folder: name TAB date TAB size (as the file list shows them)\n"
    "  qdx find FILE TEXT [--type files|folders|both] [--from PATH] [MATCHING]\n"
    "           [--size [+|-]N] [--newer DATE] [--older DATE] [--attr LIST] [--ext LIST]\n"
    "      the paths of the hits in search order (exit 1 when there is none)\n"
    "  qdx files FILE [PATH] [--encoding utf16le|ansi] [-o OUT|-]\n"
    "      the file-list export of a folder and everything below it\n"
    "  qdx folders FILE [PATH] [--counts off|with|without] [--encoding utf16le|ansi] [-o OUT|-]\n"
    "      the folder-list export of a folder and everything below it\n"
    "  qdx diff OLD NEW [--moved] [--totals] [--attrs] [--format text|tsv] [--summary]\n"
    "      what changed from OLD to NEW, one line each in path order: + added, - removed,\n"
    "      ~ changed (size or write time; --attrs: also attributes, creation time),\n"
    "      > OLD -> NEW moved (--moved: same name, size and write time). A folder's path\n"
    "      ends with \\; --totals lists folders whose byte total changed, with the change\n"
    "      after a tab. --format tsv: kind, path, old size, new size, old time, new time,\n"
    "      old path (of a move). Counts on stderr on a terminal or with --summary.\n"
    "      Exit status 0 no difference, 1 differences, 2 an error.\n"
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

// Damaged files may hold any counts; sums of them wrap, as the loader's do.
int64_t WrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }

// A hit's path, whether the hit keeps it as text or makes it when asked.
template <typename Hit> std::u16string HitPath(const Hit& hit)
{
    if constexpr (requires { hit.Path(); })
        return hit.Path();
    else
        return hit.m_strPath;
}

struct Arguments {
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> type, from, encoding, counts, output;
    CSearchFilterText filters;  // find's --size, --newer, --older, --attr, --ext, as typed
    bool anyFilterOption = false;
    CMatchOptions match;
    bool library = false;  // find --library
};

// Why find's filter options were refused, in the usage's words.
std::string FilterProblem(const CFilterParse& parse)
{
    std::string option;
    const char* rule = "";
    switch (parse.m_errorField) {
    case FilterField::none: return {};
    case FilterField::size:
        option = "--size";
        rule = "takes +N, -N or N with a unit k, M, G, T (1024) or kB, MB, GB, TB (1000)";
        break;
    case FilterField::newer:
    case FilterField::older:
        option = parse.m_errorField == FilterField::newer ? "--newer" : "--older";
        rule = "takes a date YYYY-MM-DD [HH:MM[:SS]] that exists, from 1601-01-01 to 9999-12-31";
        break;
    case FilterField::attributes:
        option = "--attr";
        rule = "takes hidden, readonly, system, archive, each optionally as -NAME, none twice";
        break;
    case FilterField::extensions:
        option = "--ext";
        rule = "takes extensions separated by commas, without wildcards or slashes";
        break;
    }
    return option + " " + rule + ": " + EncodeNativeName(parse.m_strErrorValue);
}

// The hits of a streamed search, in the reference order: a folder's own hit, its files,
// then its subfolders' hits. Read in list order (StreamCatalogInListOrder) they come in
// that order and go straight out (direct). Read in the file's order, which holds a folder's
// files after its subfolders, the order is only known at the end: each folder's own lines
// (its hit, then its file hits) go to a temporary file as one segment when the folder is
// left; a chain of segments per open folder is joined when it is left (no cost whatever
// the depth), and at the end the segments are copied out in chain order. Memory: one link
// per folder with hits. The folder list needs the file's order (a folder's line carries
// its subtree's counts).
class CStreamedFind final : public CCatalogEvents {
public:
    // encode: a name's bytes as a line of output shows them (no newline); whole: true when
    // a line must be made from its whole text at once (the terminal's escaping reads it
    // as one), false when a path's bytes may be joined from its names' bytes.
    using Encode = std::function<void(std::u16string_view text, std::string& bytes)>;

    // Where the lines go: straight out (events in list order), or held back for the file's
    // order in a temporary file, or in memory while they stay below a limit (beyond it the
    // finder gives up: Overflowed, and nothing more is done).
    enum class Output { direct, spillFile, spillMemory };

    // filter: null, or conditions a hit's record must meet as well (see SearchFolder).
    // memoryLimit: for Output::spillMemory, the bytes of lines it may hold.
    CStreamedFind(const CNamePattern& pattern, bool testFolders, bool testFiles, Encode encode, bool whole,
                  const CSearchFilter* filter, Output output, FILE* direct = nullptr,
                  uint64_t memoryLimit = 4 << 20)
        : m_pattern(pattern), m_pFilter(filter && !filter->IsEmpty() ? filter : nullptr),
          m_bTestFolders(testFolders && !(m_pFilter && m_pFilter->FilesOnly())), m_bTestFiles(testFiles),
          m_encode(std::move(encode)), m_bWhole(whole), m_output(output), m_nMemoryLimit(memoryLimit),
          m_pDirect(output == Output::direct ? direct : nullptr),
          m_pSpill(output == Output::spillFile ? std::tmpfile() : nullptr)
    {
    }
    ~CStreamedFind() override
    {
        if (m_pSpill)
            std::fclose(m_pSpill);
    }
    CStreamedFind(const CStreamedFind&) = delete;
    CStreamedFind& operator=(const CStreamedFind&) = delete;

    // Also (or instead, without tests) the folder list's lines, each folder's before its
    // subfolders', as ForEachFolderListLine makes them from the start folder with no prefix.
    void SetFolderList(CountDisplayMode mode) { m_listMode = mode; }

    // A folder above the start folder, on the way down to it: only its name is kept, for
    // the paths of the hits below.
    void EnterAbove(std::u16string_view name)
    {
        if (m_bOverflowed)
            return;
        const std::pair<size_t, size_t> outer(m_strPath.size(), m_pathBytes.size());
        AppendToPath(name);
        m_above.push_back(outer);
    }
    void LeaveAbove()
    {
        if (m_bOverflowed)
            return;
        m_strPath.resize(m_above.back().first);
        m_pathBytes.resize(m_above.back().second);
        m_above.pop_back();
    }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t storedFiles) override
    {
        if (m_bOverflowed)
            return;
        const size_t outer = m_strPath.size();
        const size_t outerBytes = m_pathBytes.size();
        AppendToPath(entry.name);
        m_stack.push_back({outer, outerBytes,
                           m_bTestFolders && m_pattern.Matches(entry.name) &&
                               (!m_pFilter || m_pFilter->AcceptsFolder(entry.attributes, entry.lastWriteTime.Value())),
                           {}});
        if (m_pDirect && m_stack.back().hit) {
            AddLine({});
            m_stack.back().hit = false;
        }
        if (m_listMode) {
            // As the folder-list walk: the names from the start folder down, "\\" between.
            Frame& top = m_stack.back();
            top.listOuter = m_listPath.size();
            if (!m_listPath.empty())
                m_listPath += u'\\';
            m_listPath += entry.name;
            top.fileCount = storedFiles;
        }
    }

    void AppendToPath(std::u16string_view name)
    {
        if (m_stack.empty() && m_above.empty()) {
            m_strPath.assign(1, u'\\');  // the top folder's path is empty: its hit is "\"
            m_pathBytes.assign(1, '\\');
        } else {
            m_strPath += name;
            m_strPath += u'\\';
            if (!m_bWhole) {
                m_encode(name, m_line);
                m_pathBytes += m_line;
                m_pathBytes += '\\';
            }
        }
    }

    void File(const CStreamEntry& entry) override
    {
        if (m_bOverflowed)
            return;
        Frame& own = m_stack.back();
        own.ownFiles = WrapAdd(own.ownFiles, 1);
        own.ownSize = WrapAdd(own.ownSize, int64_t(entry.size));
        if (!m_bTestFiles || !m_pattern.Matches(entry.name) ||
            (m_pFilter && !m_pFilter->AcceptsFile(entry.name, entry.size, entry.attributes, entry.lastWriteTime.Value())))
            return;
        Frame& top = m_stack.back();
        if (top.hit) {
            AddLine({});
            top.hit = false;
        }
        AddLine(entry.name);
    }

    void LeaveFolder() override
    {
        if (m_bOverflowed)
            return;
        if (m_pDirect) {
            const Frame& done = m_stack.back();
            m_strPath.resize(done.outerPath);
            m_pathBytes.resize(done.outerBytes);
            m_stack.pop_back();
            if (m_segment.size() >= DIRECT_CHUNK)
                FlushDirect();
            return;
        }
        Frame done = m_stack.back();
        if (done.hit)
            AddLine({});
        if (m_listMode)
            AddFolderListLine(done);
        List own;
        if (!m_segment.empty()) {
            own = NewPiece();
            if (m_output == Output::spillMemory)
                m_memory += m_segment;
            else
                std::fwrite(m_segment.data(), 1, m_segment.size(), m_pSpill);
            m_nSpilled += m_segment.size();
            m_segment.clear();
            if (m_output == Output::spillMemory && m_nSpilled > m_nMemoryLimit) {
                m_bOverflowed = true;
                std::string().swap(m_memory);
                m_pieces.clear();
            }
        }
        m_stack.pop_back();
        m_strPath.resize(done.outerPath);
        m_pathBytes.resize(done.outerBytes);
        const List all = Join(own, done.below);
        if (m_stack.empty()) {
            m_result = all;
        } else {
            Frame& parent = m_stack.back();
            parent.below = Join(parent.below, all);
            parent.fileCount = WrapAdd(parent.fileCount, done.fileCount);
            parent.totalSize = WrapAdd(parent.totalSize, WrapAdd(done.totalSize, done.ownSize));
        }
    }

    // False when no temporary file could be made.
    bool Ready() const { return m_output != Output::spillFile || m_pSpill != nullptr; }
    // The lines held in memory grew beyond the limit: this finder has stopped.
    bool Overflowed() const { return m_bOverflowed; }
    uint64_t Hits() const { return m_nHits; }

    // Copies the segments out in order; false when the temporary file could not be read.
    bool Write(FILE* out)
    {
        if (m_pDirect) {
            FlushDirect();
            return true;
        }
        if (m_output == Output::spillMemory) {
            for (uint32_t i = m_result.head; i != NONE; i = m_pieces[i].next)
                std::fwrite(m_memory.data() + m_pieces[i].offset, 1, size_t(End(i) - m_pieces[i].offset), out);
            return true;
        }
        if (std::fflush(m_pSpill) != 0)
            return false;
        const int fd = fileno(m_pSpill);
        std::vector<char> buffer(1 << 16);
        for (uint32_t i = m_result.head; i != NONE;) {
            // Segments that lie one after the other in the file are copied in one go.
            const uint64_t begin = m_pieces[i].offset;
            uint64_t end = End(i);
            i = m_pieces[i].next;
            while (i != NONE && m_pieces[i].offset == end) {
                end = End(i);
                i = m_pieces[i].next;
            }
            for (uint64_t at = begin; at < end;) {
                const ssize_t n = ::pread(fd, buffer.data(), size_t(std::min<uint64_t>(buffer.size(), end - at)), off_t(at));
                if (n <= 0)
                    return false;
                std::fwrite(buffer.data(), 1, size_t(n), out);
                at += uint64_t(n);
            }
        }
        return true;
    }

private:
    static constexpr uint32_t NONE = UINT32_MAX;
    static constexpr size_t DIRECT_CHUNK = 256 * 1024;

    void FlushDirect()
    {
        std::fwrite(m_segment.data(), 1, m_segment.size(), m_pDirect);
        m_segment.clear();
    }
    struct Piece {
        uint64_t offset;  // in the temporary file; it ends where the next piece begins
        uint32_t next;
    };
    struct List {
        uint32_t head = NONE, tail = NONE;
    };
    struct Frame {
        size_t outerPath;   // the path's length outside this folder
        size_t outerBytes;  // the same in bytes
        bool hit;           // the folder's own name matched and is not written yet
        List below;         // its finished subfolders' segments, in order
        // The folder list: m_listPath's length outside this folder, and the counts a loaded
        // tree would hold.
        size_t listOuter = 0;
        int64_t fileCount = 0;  // as loaded: the stored count plus the subfolders' counts
        int64_t totalSize = 0;  // the files of the subtree
        int64_t ownFiles = 0;
        int64_t ownSize = 0;
    };

    uint64_t End(uint32_t i) const { return i + 1 < m_pieces.size() ? m_pieces[i + 1].offset : m_nSpilled; }

    // One line of the open folder's segment: its path and, for a file, the file's name.
    void AddLine(std::u16string_view name)
    {
        ++m_nHits;
        if (m_bWhole) {
            const size_t length = m_strPath.size();
            m_strPath += name;
            m_encode(m_strPath, m_line);
            m_strPath.resize(length);
            m_segment += m_line;
        } else {
            m_segment += m_pathBytes;
            if (!name.empty()) {
                m_encode(name, m_line);
                m_segment += m_line;
            }
        }
        m_segment += '\n';
    }

    void AddFolderListLine(const Frame& folder)
    {
        std::u16string line = m_listPath;
        m_listPath.resize(folder.listOuter);
        if (*m_listMode != CountDisplayMode::off) {
            // The label's counts, by the viewer's own text: a blank folder holding them.
            const bool subtree = *m_listMode == CountDisplayMode::withSubfolders;
            m_blank.m_fileCount = subtree ? folder.fileCount : folder.ownFiles;
            m_blank.m_totalSize = subtree ? WrapAdd(folder.totalSize, folder.ownSize) : folder.ownSize;
            line += MakeFolderLabel(m_blank, CountDisplayMode::withSubfolders);
        }
        if (line.empty())
            return;
        ++m_nHits;
        m_encode(line, m_line);
        m_segment += m_line;
        m_segment += '\n';
    }

    List NewPiece()
    {
        m_pieces.push_back({m_nSpilled, NONE});
        const auto index = uint32_t(m_pieces.size() - 1);
        return {index, index};
    }

    List Join(List a, List b)
    {
        if (a.head == NONE)
            return b;
        if (b.head == NONE)
            return a;
        // A lone newest segment that lies right after a's last one in the file (as sibling
        // folders without subfolders do) becomes part of it: most links are never made.
        const auto newest = uint32_t(m_pieces.size() - 1);
        if (b.head == newest && b.tail == newest && a.tail + 1 == newest) {
            m_pieces.pop_back();
            return a;
        }
        m_pieces[a.tail].next = b.head;
        return {a.head, b.tail};
    }

    const CNamePattern& m_pattern;
    const CSearchFilter* m_pFilter;
    const bool m_bTestFolders;
    const bool m_bTestFiles;
    const Encode m_encode;
    const bool m_bWhole;
    const Output m_output;
    const uint64_t m_nMemoryLimit;
    FILE* const m_pDirect;
    FILE* m_pSpill;
    std::u16string m_strPath;  // the open folder's path and a "\"
    std::string m_pathBytes;   // its bytes (when lines are joined from names)
    std::vector<Frame> m_stack;
    std::vector<std::pair<size_t, size_t>> m_above;  // path lengths outside each folder above
    std::deque<Piece> m_pieces;  // grows without copying, or holding twice its size
    std::string m_segment;     // the open folder's own lines, not yet in the file
    std::string m_memory;      // Output::spillMemory: the segments
    bool m_bOverflowed = false;
    std::string m_line;
    uint64_t m_nSpilled = 0;
    uint64_t m_nHits = 0;
    List m_result;
    std::optional<CountDisplayMode> m_listMode;
    std::u16string m_listPath;  // the folder list's names down to the open folder
    CFolderInfo m_blank;
};

// The part of a streamed catalog below a path, by ResolvePath's rules: each component
// names the first subfolder in list order that equals it without case, else - only in last
// place - a file of the folder reached, which stands for that folder. Records outside are
// read past without a look; the folders above the start only lend their names to paths.
class CPathScope final : public CCatalogEvents {
public:
    CPathScope(std::u16string_view path, CStreamedFind& inner) : m_inner(inner)
    {
        for (size_t pos = 0; pos < path.size();) {
            if (path[pos] == u'\\') {
                ++pos;
                continue;
            }
            const size_t end = std::min(path.find(u'\\', pos), path.size());
            m_components.emplace_back(path.substr(pos, end - pos));
            pos = end;
        }
        m_taken.assign(m_components.size() + 1, false);
    }

    // The path without its last component: for the second read when it named a file.
    std::u16string FolderPath() const
    {
        std::u16string path;
        for (size_t i = 0; i + 1 < m_components.size(); ++i) {
            path += u'\\';
            path += m_components[i];
        }
        return path;
    }

    bool Found() const { return m_bFound; }
    bool NamesAFile() const { return m_bFile; }

    void EnterFolder(const CStreamEntry& entry, int64_t storedFolders, int64_t storedFiles) override
    {
        const size_t level = m_depth++;
        if (m_bInside) {
            m_inner.EnterFolder(entry, storedFolders, storedFiles);
            return;
        }
        if (level > 0) {
            if (m_chain != level || level > m_components.size() || m_taken[level - 1] ||
                !EqualsNoCase(entry.name, m_components[level - 1]))
                return;
            m_taken[level - 1] = true;
        }
        m_chain = level + 1;
        m_taken[level] = false;
        if (level == m_components.size()) {
            m_bInside = true;
            m_nStart = level;
            m_inner.EnterFolder(entry, storedFolders, storedFiles);
        } else {
            m_inner.EnterAbove(entry.name);
        }
    }

    void File(const CStreamEntry& entry) override
    {
        if (m_bInside) {
            m_inner.File(entry);
            return;
        }
        const size_t level = m_depth - 1;
        if (m_chain == m_depth && level + 1 == m_components.size() && !m_taken[level] &&
            EqualsNoCase(entry.name, m_components.back()))
            m_bFile = true;
    }

    void LeaveFolder() override
    {
        const size_t level = --m_depth;
        if (m_bInside) {
            m_inner.LeaveFolder();
            if (level == m_nStart) {
                m_bInside = false;
                m_bFound = true;
                m_chain = level;
            }
            return;
        }
        if (m_chain > level) {
            m_chain = level;
            m_inner.LeaveAbove();
        }
    }

private:
    CStreamedFind& m_inner;
    std::vector<std::u16string> m_components;
    std::vector<bool> m_taken;  // per level of the chain: a subfolder already took the name
    size_t m_depth = 0;         // folders open
    size_t m_chain = 0;         // how many of the open folders are the path's, from the top
    size_t m_nStart = 0;
    bool m_bInside = false;
    bool m_bFound = false;
    bool m_bFile = false;
};

// Reading through without looking: for the totals, and to check the catalog.
class CSkipAll final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry&, int64_t, int64_t) override {}
    void File(const CStreamEntry&) override {}
    void LeaveFolder() override {}
};

class CQdx {
public:
    CQdx(FILE* out, FILE* err, QdxReading reading)
        : m_out(out), m_err(err), m_bOutTerminal(IsTerminal(out)), m_bErrTerminal(IsTerminal(err)), m_reading(reading)
    {
    }

    int Run(int argc, char** argv);
    void Release() { (void)m_load.m_pRoot.release(); }

private:
    int Usage(const char* problem);
    int Fail(std::u16string_view text);
    bool Parse(int argc, char** argv, Arguments& args, std::string& problem);
    bool Load(const std::string& path);
    // A catalog given as a stream (a pipe, a device) is read once, into a file of its own
    // that path then names, as a search with --from may read the catalog twice. False
    // after reporting a stream that is no catalog.
    bool ReadStreamOnce(std::string& path);
    // The folder PATH names (the top folder when absent); null after reporting an error.
    // Sets *pEmpty when there is no tree and no PATH was given.
    CFolderInfo* Folder(const std::optional<std::string>& path, bool& empty);
    // One line of out: text (names; exact bytes, or shown safely on a terminal), then tail
    // (the command's own text) as it is.
    void Line(std::u16string_view text, std::u16string_view tail = {});
    // The bytes of Line(text), newline included.
    void LineBytes(std::u16string_view text, std::u16string_view tail, std::string& bytes) const;
    // A text holding names or paths for err, by the same rule.
    std::string ErrText(std::string_view bytes) const { return m_bErrTerminal ? TerminalBytes(bytes) : std::string(bytes); }

    int Info();
    // The streaming forms: the catalog is read here; a damaged one is reported as Load does.
    int StreamedInfo(const std::string& path);
    int StreamedFind(const Arguments& args);
    // The file list of the whole catalog: every file as a hit of a search that takes all.
    int StreamedFiles(const std::string& path, const std::optional<std::string>& scope);
    // The folder list of the whole catalog.
    int StreamedFolders(const std::string& path, CountDisplayMode mode, const std::optional<std::string>& scope);
    // Streams the hits of find into out; status as Find's, hits or not.
    // beforeHits: called once, when the catalog was read without an error, before the hits.
    int StreamHits(const std::string& path, const CNamePattern& pattern, bool testFolders, bool testFiles,
                   bool anyHits, std::optional<CountDisplayMode> folderList = std::nullopt,
                   const std::optional<std::string>& scope = std::nullopt, const CSearchFilter* filter = nullptr,
                   const std::function<void()>& beforeHits = {});
    // find's TEXT and filters, checked alike by both forms; a usage problem, or null.
    static const char* FindArguments(const Arguments& args, std::u16string& text, CFilterParse& filter,
                                     std::string& problem);
    int Ls(const Arguments& args);
    int Find(const Arguments& args);
    // A notice of find's pattern (such as a missing romaji dictionary): one line on
    // standard error, once the catalog was read, as the search goes on.
    void Notice(const CPreparedPattern& prepared);
    // find --library TEXT, or find FILE TEXT MORE...: QdxLibrary's.
    int MultiFind(const Arguments& args);
    // The file that -o names, made before the catalog is read ("-": standard output); null
    // after reporting why it cannot be written, as when it is the catalog itself.
    std::unique_ptr<CExportFile> OpenOutput(const std::string& path, const std::string& catalog);
    // output: where -o sends the export; null without -o.
    int Export(const Arguments& args, bool folders, CExportFile* output);

    FILE* m_out;
    FILE* m_err;
    bool m_bOutTerminal;
    bool m_bErrTerminal;
    QdxReading m_reading;
    CCatalogLoad m_load;
    CCatalogSource m_stream;
    std::string m_buffer;
};

void CQdx::LineBytes(std::u16string_view text, std::u16string_view tail, std::string& bytes) const
{
    bytes = EncodeNativeName(text);
    if (m_bOutTerminal)
        bytes = TerminalBytes(bytes);
    bytes += EncodeNativeName(tail);
    bytes += '\n';
}

void CQdx::Line(std::u16string_view text, std::u16string_view tail)
{
    LineBytes(text, tail, m_buffer);
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
}

void PrintUsage(FILE* to)
{
    std::fputs(USAGE, to);
    std::fputs(LIBRARY_USAGE_HEAD, to);
    std::fputs(QDX_LIBRARY_USAGE, to);
}

int CQdx::Usage(const char* problem)
{
    std::fprintf(m_err, "qdx: %s\n%s", ErrText(problem).c_str(), HELP_HINT);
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
        if (arg == "--library") {
            args.library = true;
            continue;
        }
        std::string name = arg, value;
        bool haveValue = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        if (ParseMatchFlag(arg, args.match))
            continue;
        std::vector<std::u16string>* filterSlot = nullptr;
        if (name == "--size")
            filterSlot = &args.filters.m_sizes;
        else if (name == "--newer")
            filterSlot = &args.filters.m_newer;
        else if (name == "--older")
            filterSlot = &args.filters.m_older;
        else if (name == "--attr")
            filterSlot = &args.filters.m_attributes;
        else if (name == "--ext")
            filterSlot = &args.filters.m_extensions;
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
        if (!slot && !filterSlot) {
            problem = "unknown option " + arg;
            return false;
        }
        if (!haveValue) {
            if (i + 1 >= argc) {
                problem = "option " + name + " needs a value";
                return false;
            }
            value = argv[++i];  // may begin with "-": --size -1k
        }
        if (filterSlot) {
            filterSlot->push_back(Utf8ToUtf16(value));
            args.anyFilterOption = true;
        } else {
            *slot = value;
        }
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

bool CQdx::ReadStreamOnce(std::string& path)
{
    try {
        m_stream.Open(path);
    } catch (const CFileException&) {
        return true;  // reported by the command's read, as for any file
    }
    if (!m_stream.IsStream()) {
        m_stream.Close();
        return true;
    }
    try {
        m_stream.Settle();
    } catch (...) {
        std::u16string message;
        ClassifyLoadError(message);
        Fail(message);
        return false;
    }
    path = "/proc/self/fd/" + std::to_string(m_stream.Descriptor());
    return true;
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

int CQdx::StreamedInfo(const std::string& path)
{
    const CStreamOutcome read = CheckCatalog(path);
    if (read.m_status != LoadStatus::loaded)
        return Fail(read.m_strMessage);
    std::fprintf(m_out, "folder total: %lld\n", (long long)read.m_header.m_folderTotal);
    std::fprintf(m_out, "file total: %lld\n", (long long)read.m_header.m_fileTotal);
    std::fprintf(m_out, "folders read: %lld\n", (long long)read.m_loadedFolders);
    std::fprintf(m_out, "files read: %lld\n", (long long)read.m_loadedFiles);
    std::fprintf(m_out, "total bytes: %llu\n", (unsigned long long)read.m_totalBytes);
    return EXIT_OK;
}

int CQdx::StreamedFind(const Arguments& args)
{
    const std::string& path = args.positional[0];
    // The argument checks come after the catalog's, as with a whole load.
    auto usage = [&](const char* problem) {
        CSkipAll none;
        const CStreamOutcome read = StreamCatalog(path, none);
        return read.m_status != LoadStatus::loaded ? Fail(read.m_strMessage) : Usage(problem);
    };
    std::u16string text;
    CFilterParse filter;
    std::string problem;
    if (const char* wrong = FindArguments(args, text, filter, problem))
        return usage(wrong);
    if (!problem.empty())
        return usage(problem.c_str());
    SearchType type;
    if (!ParseSearchType(args.type, type))
        return usage(TYPE_USAGE);
    if (!CanCombine(args.match))
        return usage(MATCH_USAGE);
    const CPreparedPattern prepared = PrepareSearchPattern(text, args.match);
    if (!prepared.m_pattern) {  // after the catalog's own errors, as with a whole load
        CSkipAll none;
        const CStreamOutcome read = StreamCatalog(path, none);
        return Fail(read.m_status != LoadStatus::loaded ? read.m_strMessage : u"qdx: " + prepared.m_strError);
    }
    return StreamHits(path, *prepared.m_pattern, type != SearchType::SEARCH_FILES, type != SearchType::SEARCH_FOLDERS,
                      false, std::nullopt, args.from, &filter.m_filter, [&] { Notice(prepared); });
}

const char* CQdx::FindArguments(const Arguments& args, std::u16string& text, CFilterParse& filter,
                                std::string& problem)
{
    filter = BuildSearchFilter(args.filters);
    if (!filter.Ok()) {
        problem = FilterProblem(filter);
        return nullptr;
    }
    // An --ext that names no extension ("", ",") would set nothing: not what was meant.
    for (const std::u16string& value : args.filters.m_extensions) {
        std::vector<std::u16string> extensions;
        if (ParseExtensionList(value, extensions) && extensions.empty()) {
            problem = "--ext \"" + EncodeNativeName(value) +
                      "\" names no extension: give one or more, such as --ext mp4,mkv";
            return nullptr;
        }
    }
    // With a filter the text may be left out or empty: the filters alone choose, even one
    // that every entry passes (--newer 1601-01-01, the earliest time a catalog holds).
    const bool filtered = !filter.m_filter.IsEmpty() || args.anyFilterOption;
    if (args.positional.size() > 2)
        return "too many arguments";
    if (args.positional.size() < 2 && !filtered)
        return "find needs FILE and TEXT";
    if (args.positional.size() == 2)
        text = Utf8ToUtf16(args.positional[1]);
    if (text.empty() && !filtered)
        return "the search text is empty";
    return nullptr;
}

int CQdx::StreamedFiles(const std::string& path, const std::optional<std::string>& scope)
{
    return StreamHits(path, CNamePattern(u"*"), false, true, true, std::nullopt, scope);
}

int CQdx::StreamedFolders(const std::string& path, CountDisplayMode mode, const std::optional<std::string>& scope)
{
    return StreamHits(path, CNamePattern(u"*"), false, false, true, mode, scope);
}

int CQdx::StreamHits(const std::string& path, const CNamePattern& pattern, bool testFolders, bool testFiles,
                     bool anyHits, std::optional<CountDisplayMode> folderList, const std::optional<std::string>& scope,
                     const CSearchFilter* filter, const std::function<void()>& beforeHits)
{
    std::optional<std::u16string> within;
    if (scope)
        within = Utf8ToUtf16(*scope);
    const bool terminal = m_bOutTerminal;
    const auto encode = [terminal](std::u16string_view name, std::string& bytes) {
        bytes.clear();
        AppendEncodedNativeName(name, bytes);
        if (terminal)
            bytes = TerminalBytes(bytes);
    };
    const bool whole = terminal || folderList;
    using Output = CStreamedFind::Output;
    // beforeHits() once, when the catalog has been read and the search's part of it found,
    // before any hit is written.
    bool noticed = false;
    const auto notice = [&] {
        if (beforeHits && !noticed) {
            noticed = true;
            beforeHits();
        }
    };
    for (;;) {
        // The folder list needs the file's order (a folder's line carries its subtree's
        // counts): through a temporary file. Hits go out in list order, read in a second
        // pass; but most searches have few hits, and those are gathered in memory during
        // the first pass, which then is the only one.
        const bool listOnly = folderList.has_value();
        const bool fewLikely = !listOnly && (pattern.Pattern() != u"*" || (filter && !filter->IsEmpty()));
        CStreamedFind first(pattern, testFolders, testFiles, encode, whole, filter,
                            listOnly ? Output::spillFile : Output::spillMemory, nullptr,
                            m_reading == QdxReading::secondPass ? 0 : 4 << 20);
        if (folderList)
            first.SetFolderList(*folderList);
        if (!first.Ready()) {
            std::fprintf(m_err, "qdx: cannot make a temporary file: %s\n", std::strerror(errno));
            return EXIT_ERROR;
        }
        std::optional<CPathScope> firstPart;
        if (within)
            firstPart.emplace(*within, first);
        CCatalogEvents& firstEvents = firstPart ? static_cast<CCatalogEvents&>(*firstPart) : first;
        // The second pass, when the first did not do.
        std::optional<CStreamedFind> second;
        std::optional<CPathScope> secondPart;
        const auto secondPass = [&](bool afterFirst) -> CCatalogEvents* {
            if (afterFirst && firstPart && !firstPart->Found())
                return nullptr;  // nothing to print: the path is settled below
            notice();
            second.emplace(pattern, testFolders, testFiles, encode, whole, filter, Output::direct, m_out);
            if (!within)
                return &*second;
            secondPart.emplace(*within, *second);
            return &*secondPart;
        };
        CStreamOutcome read;
        if (listOnly)
            read = StreamCatalog(path, firstEvents);
        else if (fewLikely)
            read = StreamCatalogTwice(path, firstEvents, [&] { return first.Overflowed() ? secondPass(true) : nullptr; });
        else
            read = StreamCatalogInListOrder(path, [&] { return secondPass(false); });
        if (read.m_status != LoadStatus::loaded)
            return Fail(read.m_strMessage);
        CPathScope* part = secondPart ? &*secondPart : firstPart ? &*firstPart : nullptr;
        if (part && !part->Found()) {
            if (read.m_bEmpty || !part->NamesAFile())
                return Fail(TEXT_PATH_NOT_FOUND);
            within = part->FolderPath();  // the folder holding the file: read again for it
            continue;
        }
        notice();
        CStreamedFind& find = second ? *second : first;
        if (!find.Write(m_out)) {
            std::fprintf(m_err, "qdx: cannot read the temporary file: %s\n", std::strerror(errno));
            return EXIT_ERROR;
        }
        return anyHits || find.Hits() != 0 ? EXIT_OK : EXIT_NO_HITS;
    }
}

int CQdx::MultiFind(const Arguments& args)
{
    if (args.from)
        return Usage("--from belongs to a find in one FILE");
    // The library's index answers the plain wildcard search only: rather than ignore them,
    // these options are refused across several catalogs.
    if (args.anyFilterOption || args.match.Any())
        return Usage("filters and matching options belong to a find in one FILE");
    if (args.library && args.positional.size() != 1)
        return Usage(args.positional.empty() ? "find --library needs TEXT" : "find --library takes TEXT only");
    SearchType type;
    if (!ParseSearchType(args.type, type))
        return Usage(TYPE_USAGE);
    CQdxMultiFind find;
    find.m_bLibrary = args.library;
    find.m_files = args.positional;
    find.m_strText = args.positional[args.library ? 0 : 1];
    find.m_files.erase(find.m_files.begin(), find.m_files.begin() + (args.library ? 1 : 0));
    if (!args.library)
        find.m_files.erase(find.m_files.begin() + 1);
    find.m_bTestFolders = type != SearchType::SEARCH_FILES;
    find.m_bTestFiles = type != SearchType::SEARCH_FOLDERS;
    return RunQdxMultiFind(find, m_out, m_err);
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
    std::u16string text;
    CFilterParse filter;
    std::string problem;
    if (const char* wrong = FindArguments(args, text, filter, problem))
        return Usage(wrong);
    if (!problem.empty())
        return Usage(problem.c_str());
    SearchType type;
    if (!ParseSearchType(args.type, type))
        return Usage(TYPE_USAGE);
    if (!CanCombine(args.match))
        return Usage(MATCH_USAGE);
    const CPreparedPattern prepared = PrepareSearchPattern(text, args.match);
    if (!prepared.m_pattern)
        return Fail(u"qdx: " + prepared.m_strError);
    const CNamePattern& pattern = *prepared.m_pattern;
    bool empty;
    CFolderInfo* start = Folder(args.from, empty);
    if (!start && !empty)
        return EXIT_ERROR;
    Notice(prepared);
    if (!start)
        return EXIT_NO_HITS;
    CSearchResultList results;
    const std::atomic<bool> never{false};
    SearchFolder(*start, pattern, type != SearchType::SEARCH_FILES, type != SearchType::SEARCH_FOLDERS, never,
                 results, &filter.m_filter);
    if (!results.Failure().empty())
        return Fail(results.Failure());  // as the streamed search says it, with no list
    for (const CSearchResult& hit : results)
        Line(HitPath(hit));
    return results.empty() ? EXIT_NO_HITS : EXIT_OK;
}

void CQdx::Notice(const CPreparedPattern& prepared)
{
    if (!prepared.m_strNotice.empty())
        Fail(u"qdx: " + prepared.m_strNotice);  // only a line: the search goes on
}

std::unique_ptr<CExportFile> CQdx::OpenOutput(const std::string& path, const std::string& catalog)
{
    if (path == "-") {
        // The export's bytes are the names unescaped: on a terminal they could steer it.
        if (m_bOutTerminal) {
            Fail(u"qdx: -o - の出力は端末には書き出せません。パイプかファイルへリダイレクトしてください");
            return nullptr;
        }
        return std::make_unique<CExportFile>(m_out, path);
    }
    CExportReport report;
    std::unique_ptr<CExportFile> file = CreateExportFile(path, {catalog}, report);
    if (!file) {
        Fail(report.m_strMessage);
        if (report.m_nError == ERROR_NOT_REGULAR_FILE)  // /dev/stdout on a pipe, /dev/null
            Fail(u"qdx: パイプやデバイスへは -o - で標準出力に書き出してください");
    }
    return file;
}

int CQdx::Export(const Arguments& args, bool folders, CExportFile* output)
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
    if (output) {
        // An empty catalog exports an empty list.
        const CFolderInfo blank;
        const CFolderInfo& source = folder ? *folder : blank;
        const CExportReport report = FinishExport(*output, encoding, [&](CExportFile& file) {
            if (folders)
                WriteFolderList(file, std::u16string_view(), source, mode, encoding);
            else
                WriteFileList(file, source, encoding);
        });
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
    if (argc < 2) {
        // Run bare: the whole usage, as the start of learning the command.
        PrintUsage(m_err);
        return EXIT_ERROR;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(m_out);
        return EXIT_OK;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(m_out);
            return EXIT_OK;
        }
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    if (command == "diff")
        return RunQdxDiff(argc, argv, m_out, m_err, HELP_HINT);
    if (command == "library")
        return RunQdxLibrary(argc, argv, m_out, m_err);
    if (command != "info" && command != "ls" && command != "find" && command != "files" && command != "folders")
        return Usage(("unknown command " + command).c_str());
    Arguments args;
    std::string problem;
    if (!Parse(argc, argv, args, problem))
        return Usage(problem.c_str());
    if (command == "find" && (args.library || args.positional.size() > 2))
        return MultiFind(args);
    if (args.library)
        return Usage("--library belongs to the find command");
    if (args.positional.empty())
        return Usage("FILE is missing");
    if ((args.type || args.from) && command != "find")
        return Usage("--type and --from belong to the find command");
    if (args.anyFilterOption && command != "find")
        return Usage("--size, --newer, --older, --attr and --ext belong to the find command");
    if (args.match.Any() && command != "find")
        return Usage("-i, --width, --kana, --romaji and --regex belong to the find command");
    if ((args.encoding || args.output) && command != "files" && command != "folders")
        return Usage("--encoding and -o belong to the files and folders commands");
    if (command == "info" && args.positional.size() > 1)
        return Usage("too many arguments");
    if (!ReadStreamOnce(args.positional[0]))
        return EXIT_ERROR;
    if (m_reading != QdxReading::tree) {
        if (command == "info")
            return StreamedInfo(args.positional[0]);
        if (command == "find")
            return StreamedFind(args);
        // The lists, when no argument could make it an error after the load.
        const bool encodingKnown = !args.encoding || *args.encoding == "utf16le" || *args.encoding == "ansi";
        const std::optional<std::string> scope =
            args.positional.size() == 2 ? std::optional<std::string>(args.positional[1]) : std::nullopt;
        if (command == "files" && args.positional.size() <= 2 && !args.output && !args.counts && encodingKnown)
            return StreamedFiles(args.positional[0], scope);
        if (command == "folders" && args.positional.size() <= 2 && !args.output && encodingKnown) {
            if (!args.counts || *args.counts == "off")
                return StreamedFolders(args.positional[0], CountDisplayMode::off, scope);
            if (*args.counts == "with")
                return StreamedFolders(args.positional[0], CountDisplayMode::withSubfolders, scope);
            if (*args.counts == "without")
                return StreamedFolders(args.positional[0], CountDisplayMode::withoutSubfolders, scope);
        }
    }
    // Before the load: a result that cannot be written is refused before the long part.
    std::unique_ptr<CExportFile> output;
    if (args.output && !(output = OpenOutput(*args.output, args.positional[0])))
        return EXIT_ERROR;
    if (!Load(args.positional[0]))
        return EXIT_ERROR;
    if (command == "info")
        return Info();
    if (command == "ls")
        return Ls(args);
    if (command == "find")
        return Find(args);
    return Export(args, command == "folders", output.get());
}
}  // namespace

int RunQdx(int argc, char** argv, FILE* out, FILE* err, bool exitAtOnce, QdxReading reading)
{
    CQdx qdx(out, err, reading);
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
