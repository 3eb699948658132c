// qdx du FILE [PATH] [--depth N] [--top N] [--sort size|name|count] [-h]: the folders under
// PATH down to a depth with their byte totals and file counts, largest first.
//
// Streamed (the usual reading), a folder's totals are known when it is left, so the folders
// down to the depth are kept as rows (totals, and their path in one pool of text) while the
// rest of the catalog only adds up; memory grows with the lines printed, never with the
// entries below them. Built from the tree (QdxReading::tree), the same rows come from the
// loaded folders: the reference the stream is held to. The totals are a loaded tree's: the
// bytes of the file records below, the files of the subtree.

#include "QdxCatalogCommands.h"

#include "BrowseTexts.h"
#include "CaseFold.h"
#include "CatalogStream.h"
#include "FolderLabel.h"
#include "NameCodec.h"
#include "PathNavigation.h"
#include "StreamPathScope.h"
#include "SearchResult.h"
#include "TerminalText.h"
#include "Treemap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
// Damaged files may hold any counts; sums of them wrap, as the loader's do.
int64_t WrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }

struct CDuRow {
    uint64_t bytes = 0;
    int64_t files = 0;
    uint32_t pathAt = 0;  // in the pool
    uint32_t pathLength = 0;
};

// The rows and their paths ("\" for the top folder, each folder's ending with "\").
class CDuRows {
public:
    size_t Add(std::u16string_view path)
    {
        m_rows.push_back({0, 0, uint32_t(m_pool.size()), uint32_t(path.size())});
        m_pool += path;
        return m_rows.size() - 1;
    }
    CDuRow& operator[](size_t i) { return m_rows[i]; }
    std::vector<CDuRow>& Rows() { return m_rows; }
    std::u16string_view Path(const CDuRow& row) const { return {m_pool.data() + row.pathAt, row.pathLength}; }

private:
    std::vector<CDuRow> m_rows;
    std::u16string m_pool;
};

// The totals of the folders down to the depth below the start folder, as a path scope
// (QdxPathScope.h) hands them on: the start folder's path is made of the folders above it.
class CDuTotals final : public IScopedEvents {
public:
    CDuTotals(unsigned depth, CDuRows& rows) : m_nDepth(depth), m_rows(rows) {}

    void EnterAbove(std::u16string_view name) override
    {
        m_above.push_back(m_strPath.size());
        AppendFolder(name);
    }
    void LeaveAbove() override
    {
        m_strPath.resize(m_above.back());
        m_above.pop_back();
    }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t storedFiles) override
    {
        if (m_stack.empty()) {
            AppendFolder(entry.name);  // the start folder's path is the chain's
            Enter({}, storedFiles);
        } else {
            Enter(entry.name, storedFiles);
        }
    }

    void File(const CStreamEntry& entry) override { m_stack.back().bytes += entry.size; }

    void LeaveFolder() override { Leave(); }

private:
    struct CFrame {
        uint64_t bytes;
        int64_t files;
        size_t row;  // NO_ROW below the depth
        size_t outerPath;
    };
    static constexpr size_t NO_ROW = SIZE_MAX;

    // The start folder enters with no name: its path is the chain's.
    void Enter(std::u16string_view name, int64_t storedFiles)
    {
        const size_t outer = m_strPath.size();
        size_t row = NO_ROW;
        if (m_stack.size() <= m_nDepth) {
            if (!m_stack.empty()) {
                m_strPath += name;
                m_strPath += u'\\';
            }
            row = m_rows.Add(m_strPath);
        }
        m_stack.push_back({0, storedFiles, row, outer});
    }

    void Leave()
    {
        const CFrame done = m_stack.back();
        m_stack.pop_back();
        if (done.row != NO_ROW) {
            m_rows[done.row].bytes = done.bytes;
            m_rows[done.row].files = done.files;
            m_strPath.resize(done.outerPath);
        }
        if (!m_stack.empty()) {
            m_stack.back().bytes += done.bytes;
            m_stack.back().files = WrapAdd(m_stack.back().files, done.files);
        }
    }

    // The top folder's path is "\\", every other folder's its parent's, its name and "\\".
    void AppendFolder(std::u16string_view name)
    {
        if (m_strPath.empty()) {
            m_strPath.assign(1, u'\\');
        } else {
            m_strPath += name;
            m_strPath += u'\\';
        }
    }

    const unsigned m_nDepth;
    CDuRows& m_rows;
    std::vector<CFrame> m_stack;
    std::vector<size_t> m_above;  // the path's length before each folder above the start
    std::u16string m_strPath;
};

// The same rows from a loaded folder, without recursion.
void RowsOfTree(const CFolderInfo& start, unsigned depth, CDuRows& rows)
{
    struct CStep {
        const CFolderInfo* folder;
        unsigned level;
    };
    std::vector<CStep> stack{{&start, 0}};
    std::u16string path;
    while (!stack.empty()) {
        const CStep step = stack.back();
        stack.pop_back();
        path = step.folder->GetFullPath();
        path += u'\\';
        const size_t row = rows.Add(path);
        rows[row].bytes = uint64_t(step.folder->m_totalSize);
        rows[row].files = step.folder->m_fileCount;
        if (step.level == depth)
            continue;
        for (auto it = step.folder->m_subFolders.end(); it != step.folder->m_subFolders.begin();)
            stack.push_back({(--it)->get(), step.level + 1});
    }
}

// Paths in the tree's order: a folder before what is in it, names compared without case
// by their units (the separator before any other unit), exactly as a last resort.
bool PathBefore(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto key = [](char16_t c) {
            if (c == u'\\')
                return 0u;
            return unsigned(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c) + 1;
        };
        if (key(a[i]) != key(b[i]))
            return key(a[i]) < key(b[i]);
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

void SortRows(CDuRows& rows, QdxDuSort order)
{
    std::vector<CDuRow>& list = rows.Rows();
    const auto byPath = [&](const CDuRow& a, const CDuRow& b) { return PathBefore(rows.Path(a), rows.Path(b)); };
    switch (order) {
    case QdxDuSort::size:
        std::sort(list.begin(), list.end(), [&](const CDuRow& a, const CDuRow& b) {
            return a.bytes != b.bytes ? a.bytes > b.bytes : byPath(a, b);
        });
        break;
    case QdxDuSort::count:
        std::sort(list.begin(), list.end(), [&](const CDuRow& a, const CDuRow& b) {
            if (a.files != b.files)
                return a.files > b.files;
            return a.bytes != b.bytes ? a.bytes > b.bytes : byPath(a, b);
        });
        break;
    case QdxDuSort::name:
        std::sort(list.begin(), list.end(), byPath);
        break;
    }
}

// A bar of eighths: share of width cells.
std::u16string Bar(double share, int width)
{
    static constexpr char16_t EIGHTHS[] = u" ▏▎▍▌▋▊▉";
    const int eighths = int(std::clamp(share, 0.0, 1.0) * width * 8);
    std::u16string bar(size_t(eighths / 8), u'█');
    if (eighths % 8 != 0)
        bar += EIGHTHS[eighths % 8];
    bar.resize(size_t(width), u' ');
    return bar;
}

std::u16string PadLeft(std::u16string text, size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), u' ');
    return text;
}

std::u16string Digits(uint64_t value)
{
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

struct CDuLook {
    bool readable = false;
    unsigned top = 0;    // 0: every row
    uint64_t whole = 0;  // PATH's own bytes, which the shares are of
};

// A pipe gets SIZE TAB FILES TAB PATH; a terminal columns with grouped digits, the share of
// the first row (PATH's own) and a bar, the path last. The path's bytes go through Line.
void Print(CQdxSession& session, CDuRows& rows, const CDuLook& look)
{
    std::vector<CDuRow>& list = rows.Rows();
    const size_t count = look.top == 0 ? list.size() : std::min<size_t>(look.top, list.size());
    const std::u16string_view tail;
    for (size_t i = 0; i < count; ++i) {
        const CDuRow& row = list[i];
        const std::u16string size = look.readable ? FormatReadableSize(row.bytes) : Digits(row.bytes);
        std::u16string head;
        if (session.OutTerminal()) {
            const std::u16string shownSize = look.readable ? size : FormatWithCommas(row.bytes);
            const double share = ShareOf(row.bytes, look.whole);
            const long tenths = std::lround(share * 1000);  // of a percent
            const std::string percent = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
            head = PadLeft(shownSize, 17) + u"  " +
                   PadLeft(FormatWithCommas(uint64_t(std::max<int64_t>(row.files, 0))), 13) + u"  " +
                   PadLeft({percent.begin(), percent.end()}, 6) + u" " + Bar(share, 16) + u"  ";
        } else {
            head = size + u'\t' + Digits(uint64_t(std::max<int64_t>(row.files, 0))) + u'\t';
        }
        // The command's own columns are no names: written as they are, the path escaped.
        std::string bytes = EncodeNativeName(head);
        std::fwrite(bytes.data(), 1, bytes.size(), session.Out());
        session.Line(rows.Path(row), tail);
    }
}

int StreamedDu(CQdxSession& session, const std::string& file, const CQdxArguments& args, unsigned depth, CDuRows& rows)
{
    std::u16string within = args.Path() ? Utf8ToUtf16(*args.Path()) : std::u16string();
    for (;;) {
        rows = CDuRows();
        CDuTotals totals(depth, rows);
        CPathScope walk(within, totals);
        const CStreamOutcome read = StreamCatalog(file, walk);
        if (read.m_status != LoadStatus::loaded)
            return session.Fail(read.m_strMessage);
        if (read.m_bEmpty && !args.Path())
            return QDX_EXIT_OK;  // an empty catalog: no folder, no line
        if (walk.Found())
            return -1;
        if (read.m_bEmpty || !walk.NamesAFile())
            return session.Fail(TEXT_PATH_NOT_FOUND);
        within = walk.FolderPath();  // the folder holding the file: read again for it
    }
}
}  // namespace

int RunQdxDu(CQdxSession& session, CQdxArguments& args)
{
    std::string& file = args.positional[0];
    if (!session.ReadStreamOnce(file))
        return QDX_EXIT_ERROR;
    // As the other streamed commands: the catalog's own error wins over a misuse.
    const auto misuse = [&](std::string_view problem) {
        return session.Reading() == QdxReading::tree ? session.Usage(problem)
                                                     : session.UsageAfterReading(file, problem);
    };
    if (session.Reading() == QdxReading::tree && !session.Load(file))
        return QDX_EXIT_ERROR;
    if (args.positional.size() > 2)
        return misuse("too many arguments");
    if (const char* misplaced = QdxMisplacedOption(args, QDX_DU, QdxOptionCheck::afterReading))
        return misuse(misplaced);
    const std::optional<unsigned> depth = QdxDepth(args.depth);
    if (!depth)
        return misuse(QdxValueUsage(QdxValued::depth));
    const std::optional<unsigned> top = QdxTop(args.top);
    if (!top)
        return misuse(QdxValueUsage(QdxValued::top));
    const std::optional<QdxDuSort> order = QdxSortOrder(args.sort);
    if (!order)
        return misuse(QdxValueUsage(QdxValued::sort));
    CDuRows rows;
    if (session.Reading() == QdxReading::tree) {
        bool empty;
        const CFolderInfo* folder = session.Folder(args.Path(), empty);
        if (!folder)
            return empty ? QDX_EXIT_OK : QDX_EXIT_ERROR;
        RowsOfTree(*folder, *depth, rows);
    } else if (const int status = StreamedDu(session, file, args, *depth, rows); status >= 0) {
        return status;
    }
    if (rows.Rows().empty())
        return QDX_EXIT_OK;
    // PATH's own row comes first until the sort moves it.
    const uint64_t whole = rows.Rows().front().bytes;
    SortRows(rows, *order);
    Print(session, rows, {.readable = args.readable, .top = *top, .whole = whole});
    return QDX_EXIT_OK;
}
