/*
 * Compares two catalogs and prints one line per difference. The arguments are checked first, then
 * DiffCatalogs returns all entries at once; the printer writes them to out in the order they come,
 * and the same entries feed the summary on err. When the arguments are wrong or the comparison
 * fails, nothing is written to out, and the message on err comes with status 2.
 */
#include "QdxDiff.h"

#include "CatalogDiff.h"
#include "StreamPairDiff.h"
#include "DiffSummary.h"
#include "DiffText.h"
#include "NameCodec.h"
#include "QdxCommandLine.h"
#include "QdxText.h"
#include "TerminalText.h"

#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int EXIT_SAME = 0;
constexpr int EXIT_DIFFERENT = 1;
constexpr int EXIT_ERROR = 2;

struct DiffArguments {
    std::vector<std::string> files;
    CDiffOptions options;
    bool tsv = false;
    bool summary = false;
};

// False with problem set for a misuse.
bool ParseDiff(int argc, char** argv, DiffArguments& args, std::string& problem)
{
    CQdxCommandLine line(argc, argv, 2);
    std::string arg;
    while (line.NextOption(arg, args.files)) {
        if (arg == "--moved") {
            args.options.m_bMoves = true;
        } else if (arg == "--totals") {
            args.options.m_bTotals = true;
        } else if (arg == "--attrs") {
            args.options.m_bAttributes = true;
        } else if (arg == "--summary") {
            args.summary = true;
        } else if (arg == "--format" || arg.rfind("--format=", 0) == 0) {
            // Both spellings meet in the one check below: --format= with nothing after it arrives
            // as an empty value and is refused like an unknown format.
            std::string value;
            if (arg != "--format")
                value = arg.substr(9);  // --format=VALUE
            else if (!line.Value(arg, value, problem))
                return false;
            if (value != "text" && value != "tsv") {
                problem = "--format takes text or tsv";
                return false;
            }
            args.tsv = value == "tsv";
        } else {
            problem = "unknown option " + arg;
            return false;
        }
    }
    // Counted after the loop, since the two files may stand before, between or after the options.
    if (args.files.size() != 2) {
        problem = args.files.size() < 2 ? "diff needs OLD and NEW" : "too many arguments";
        return false;
    }
    return true;
}

class CDiffPrinter {
public:
    // totals matters to the text form only; TSV rows take their columns from DiffColumns whatever
    // it says.
    CDiffPrinter(FILE* out, bool terminal, bool tsv, bool totals)
        : m_out(out), m_bTerminal(terminal), m_bTsv(tsv), m_bTotals(totals)
    {}

    void Print(const CDiffEntry& entry)
    {
        m_line.clear();
        if (m_bTsv) {
            const CDiffColumns columns = DiffColumns(entry);
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i > 0)
                    m_line += '\t';
                // The two path columns hold names, so they are the ones escaped for a terminal.
                if (i == DIFF_PATH_COLUMN || i == DIFF_OLD_PATH_COLUMN)
                    AppendName(columns[i]);
                else
                    m_line += EncodeNativeName(columns[i]);
            }
        } else {
            m_line += char(DiffKindSymbol(entry.kind));
            m_line += ' ';
            // A move shows both paths, the old one first, as in > \a\x.txt -> \b\x.txt.
            if (entry.kind == DiffKind::moved) {
                AppendName(entry.oldPath);
                m_line += " -> ";
            }
            AppendName(entry.path);
            if (m_bTotals && entry.folder) {
                m_line += '\t';
                m_line += EncodeNativeName(TotalChangeText(entry));
            }
        }
        m_line += '\n';
        std::fwrite(m_line.data(), 1, m_line.size(), m_out);
    }

private:
    void AppendName(std::u16string_view name)
    {
        const std::string bytes = EncodeNativeName(name);
        m_line += m_bTerminal ? TerminalBytes(bytes) : bytes;
    }

    FILE* m_out;
    const bool m_bTerminal;
    const bool m_bTsv;
    const bool m_bTotals;
    std::string m_line;
};
}  // namespace

int RunQdxDiff(int argc, char** argv, FILE* out, FILE* err, const char* helpHint)
{
    // Asked of err by itself, as out may go to a file while err is still a terminal, or the other
    // way round.
    const bool errTerminal = IsTerminal(err);
    auto errText = [errTerminal](std::string_view bytes) {
        return errTerminal ? TerminalBytes(bytes) : std::string(bytes);
    };
    DiffArguments args;
    std::string problem;
    if (!ParseDiff(argc, argv, args, problem)) {
        // The problem may quote an argument as typed, so it is escaped for a terminal and passed
        // as a value, not as the format string.
        std::fprintf(err, "qdx: %s\n%s", errText(problem).c_str(), helpHint);
        return EXIT_ERROR;
    }
    const CDiffResult diff = DiffCatalogs(args.files[0], args.files[1], args.options);
    if (diff.m_status != LoadStatus::loaded) {
        // A file error names its file; the other reports are about the data, so the file
        // they concern goes in front.
        std::string text = EncodeNativeName(diff.m_strMessage);
        if (diff.m_status != LoadStatus::fileError)
            text = diff.m_strFailedPath + ": " + text;
        text = errText(text) + "\n";
        std::fwrite(text.data(), 1, text.size(), err);
        return EXIT_ERROR;
    }
    const bool outTerminal = IsTerminal(out);
    CDiffPrinter printer(out, outTerminal, args.tsv, args.options.m_bTotals);
    for (const CDiffEntry& entry : diff.m_entries)
        printer.Print(entry);
    // The summary goes to err so that a piped out holds nothing but the difference lines.
    if (outTerminal || args.summary) {
        const CDiffSummary s = SummarizeDiff(diff.m_entries);
        std::fprintf(err, "qdx diff: %lld added (%s bytes), %lld removed (%s bytes), %lld changed, %lld moved",
                     (long long)s.m_added, QdxGrouped(s.m_addedBytes).c_str(), (long long)s.m_removed,
                     QdxGrouped(s.m_removedBytes).c_str(), (long long)s.m_changed, (long long)s.m_moved);
        // Only two hashed catalogs have this kind: the line of others stays as it was.
        if (s.m_content > 0)
            std::fprintf(err, ", %lld other content", (long long)s.m_content);
        // The line ends here because the count of other content may or may not have been added to
        // it.
        std::fputc('\n', err);
    }
    // The options decide which changes become entries, so the status follows them: catalogs that
    // differ just in attributes give 0 without --attrs and 1 with it.
    return diff.m_entries.empty() ? EXIT_SAME : EXIT_DIFFERENT;
}
