/*
 * Runs the copies command, which shows for the files of one catalog, or of a path in it, the other
 * catalogs that hold a copy. The arguments are parsed first, then the catalogs are gathered with
 * the subject at index 0, and FindCopies answers in flat arrays that refer to each other by index.
 * The printer walks those arrays and returns how many files it listed, which decides between
 * status 0 and 1. The listing goes to out, messages and the summary to err.
 */
#include "QdxDupes.h"

#include "BrowseTexts.h"
#include "CopyFinder.h"
#include "FileListText.h"
#include "NameCodec.h"
#include "ProgressCounters.h"
#include "QdxCommandLine.h"
#include "QdxMatchArguments.h"
#include "QdxText.h"
#include "TerminalText.h"
#include "Treemap.h"

#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int EXIT_LISTED = 0;
constexpr int EXIT_NONE_LISTED = 1;
constexpr int EXIT_ERROR = 2;

struct CopiesArguments {
    std::vector<std::string> positional;  // FILE [PATH]
    // Unset means the library's catalogs are searched; set but empty is a misuse, reported once
    // the whole line is read.
    std::optional<std::vector<std::string>> with;
    CQdxMatchArguments match;
    uint64_t fewerThan = UINT64_MAX;  // list only files with fewer copies
};

bool ParseCopies(int argc, char** argv, CopiesArguments& args, std::string& problem)
{
    CQdxCommandLine line(argc, argv, 2);
    std::string arg;
    // The arguments after --with up to the next option are its catalogs.
    while (line.NextOption(arg, args.with ? *args.with : args.positional)) {
        const auto next = [&](std::string& value) { return line.Value(arg, value, problem); };
        if (arg == "--with") {
            args.with.emplace();
        } else if (arg == "--only-here") {
            args.fewerThan = 1;
        } else if (arg == "--fewer-than" || arg.rfind("--fewer-than=", 0) == 0) {
            std::string value;
            if (arg != "--fewer-than")
                value = arg.substr(13);
            else if (!next(value))
                return false;
            char* end = nullptr;
            const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
            // strtoull accepts a leading minus and wraps the number, and reads an empty string as
            // 0, so both are refused here; *end catches trailing text, as in 3x. A plain 0 is
            // accepted and lists nothing.
            if (value.empty() || *end != '\0' || value[0] == '-')
                problem = "--fewer-than takes a whole number (1: files with no copy elsewhere)";
            args.fewerThan = n;
        } else if (!TakeQdxMatchOption(arg, next, args.match, problem)) {
            problem = "unknown option " + arg;
        }
        if (!problem.empty())
            return false;
    }
    if (args.positional.empty())
        problem = "copies needs FILE";
    else if (args.positional.size() > 2)
        problem = "too many arguments";
    else if (args.with && args.with->empty())
        problem = "--with needs the catalogs to look in";
    return problem.empty();
}

// The product is taken in 128 bits because part * 100 overflows 64 bits from about 184 PB on. 999
// of 1000 bytes give 99 %, and a whole of 0 gives 0 % without dividing.
std::string Percent(uint64_t part, uint64_t whole)
{
    // Down, so that 100 % says every byte.
    const unsigned __int128 p = whole == 0 ? 0 : (static_cast<unsigned __int128>(part) * 100) / whole;
    return std::to_string(uint64_t(p)) + " %";
}

class CCopiesPrinter {
public:
    CCopiesPrinter(const CCopiesResult& result, const std::vector<CKeyCatalog>& catalogs, FILE* out, bool tsv,
                   uint64_t fewerThan)
        : m_result(result), m_catalogs(catalogs), m_out(out), m_bTerminal(IsTerminal(out)), m_bTsv(tsv),
          m_fewerThan(fewerThan)
    {}

    uint64_t Print()
    {
        // Folders are shown when their subtree has a file to show.
        std::vector<uint64_t> shown(m_result.m_folders.size());
        for (const CCopiesResult::File& f : m_result.m_files)
            shown[f.m_folder] += Listed(f) ? 1 : 0;
        // Goes backwards so that a folder's count is complete before it is added to its parent,
        // which relies on parents standing before their children. With folder 1 in 0, folder 2 in
        // 1 and one listed file in 2, shown goes from 0 0 1 to 1 1 1.
        for (size_t i = m_result.m_folders.size(); i-- > 0;) {
            if (m_result.m_folders[i].m_parent >= 0)
                shown[size_t(m_result.m_folders[i].m_parent)] += shown[i];
        }
        uint64_t listed = 0;
        for (size_t i = 0; i < m_result.m_folders.size(); ++i) {
            const CCopiesResult::Folder& folder = m_result.m_folders[i];
            if (shown[i] == 0)
                continue;
            // TSV has rows for files only, and a PATH that names one file needs no folder heading.
            if (!m_bTsv && !m_result.m_bNamesAFile)
                FolderLine(folder);
            for (uint32_t f = folder.m_firstFile; f < folder.m_firstFile + folder.m_fileCount; ++f) {
                if (Listed(m_result.m_files[f])) {
                    FileLine(m_result.m_files[f]);
                    ++listed;
                }
            }
        }
        return listed;
    }

private:
    // With --only-here the limit is 1, so just files without a holder pass; a limit of 3 passes
    // counts 0, 1 and 2.
    bool Listed(const CCopiesResult::File& f) const { return f.m_holderCount < m_fewerThan; }

    void FolderLine(const CCopiesResult::Folder& folder)
    {
        m_line.clear();
        AppendName(folder.m_strPath);
        m_line += ": " + QdxGrouped(folder.m_nFiles) + (folder.m_nFiles == 1 ? " file, " : " files, ") +
                  EncodeNativeName(FormatReadableSize(folder.m_nBytes));
        if (folder.m_nBytesElsewhere == 0) {
            m_line += ", no copy elsewhere";
        } else if (!folder.m_top.empty() && folder.m_top.front().second == folder.m_nBytesElsewhere) {
            m_line += ", " + Percent(folder.m_nBytesElsewhere, folder.m_nBytes) + " also on ";
            AppendName(m_catalogs[folder.m_top.front().first].m_strLabel);
        } else {
            // The shares overlap when a file has copies on several catalogs: of 1000 bytes, with
            // 500 elsewhere and 300 on each of A and B, the line says 50 % elsewhere (30 % on A,
            // 30 % on B).
            m_line += ", " + Percent(folder.m_nBytesElsewhere, folder.m_nBytes) + " elsewhere (";
            for (size_t t = 0; t < folder.m_top.size(); ++t) {
                m_line += t > 0 ? ", " : "";
                m_line += Percent(folder.m_top[t].second, folder.m_nBytes) + " on ";
                AppendName(m_catalogs[folder.m_top[t].first].m_strLabel);
            }
            m_line += ")";
        }
        m_line += '\n';
        Write();
    }

    void FileLine(const CCopiesResult::File& f)
    {
        m_line = std::to_string(f.m_holderCount) + '\t';
        AppendName(m_result.FilePath(f));
        if (m_bTsv) {
            m_line += '\t' + std::to_string(f.m_size) + '\t' +
                      EncodeNativeName(FormatFileDate(FILETIME::FromValue(f.m_writeTime)));
        }
        // Written without holders too, so the line of a file with no copy ends in a tab. In TSV
        // each holder adds two columns, label and kind, so rows differ in length.
        m_line += '\t';
        for (uint32_t h = f.m_firstHolder; h < f.m_firstHolder + f.m_holderCount; ++h) {
            const CCopiesResult::Holder& holder = m_result.m_holders[h];
            if (h > f.m_firstHolder)
                m_line += m_bTsv ? "\t" : ", ";
            AppendName(m_catalogs[holder.m_catalog].m_strLabel);
            m_line += m_bTsv ? "\t" : " ";
            m_line += EncodeNativeName(MatchKindText(holder.m_kind));
        }
        m_line += '\n';
        Write();
    }

    void AppendName(std::u16string_view name)
    {
        const std::string bytes = EncodeNativeName(name);
        m_line += m_bTerminal ? TerminalBytes(bytes) : bytes;
    }
    void Write() { std::fwrite(m_line.data(), 1, m_line.size(), m_out); }

    const CCopiesResult& m_result;
    const std::vector<CKeyCatalog>& m_catalogs;
    FILE* m_out;
    const bool m_bTerminal;
    const bool m_bTsv;
    const uint64_t m_fewerThan;
    std::string m_line;
};

// Counts over all files of the result, not just the listed ones, so --fewer-than does not change
// these numbers.
void PrintSummary(const CCopiesResult& result, FILE* err)
{
    uint64_t alone = 0;
    uint64_t aloneBytes = 0;
    for (const CCopiesResult::File& f : result.m_files) {
        alone += f.m_holderCount == 0 ? 1 : 0;
        aloneBytes += f.m_holderCount == 0 ? f.m_size : 0;
    }
    const uint64_t files = result.m_folders.empty() ? 0 : result.m_folders.front().m_nFiles;
    std::fprintf(err, "qdx copies: %s files, %s with no copy elsewhere (%s bytes)\n", QdxGrouped(files).c_str(),
                 QdxGrouped(alone).c_str(), QdxGrouped(aloneBytes).c_str());
}

// The subject first, then where to look: the files after --with, or the library's catalogs
// (the subject labelled as the library labels it, when it is listed there). Nothing after a
// message on err.
std::optional<std::vector<CKeyCatalog>> CatalogsAsked(const CopiesArguments& args, FILE* err)
{
    // The subject has to stay at index 0: RunQdxCopies passes that index as m_subject and
    // recognizes the subject's problems by it.
    std::vector<CKeyCatalog> catalogs{QdxFileCatalog(args.positional[0])};
    if (args.with) {
        for (const std::string& file : *args.with)
            catalogs.push_back(QdxFileCatalog(file));
        return catalogs;
    }
    auto listed = QdxLibraryCatalogs(err);
    if (!listed)
        return std::nullopt;
    for (CKeyCatalog& c : *listed)
        catalogs.push_back(std::move(c));
    const std::vector<int32_t> same = SameCatalogs(catalogs);
    for (size_t i = 1; i < catalogs.size(); ++i) {
        // A 0 marks a catalog that is the same as the subject; the first one lends its label, and
        // its entry stays in the list.
        if (same[i] == 0) {
            catalogs[0].m_strLabel = catalogs[i].m_strLabel;
            break;
        }
    }
    return catalogs;
}

}  // namespace

int RunQdxCopies(int argc, char** argv, FILE* out, FILE* err, const char* helpHint)
{
    CopiesArguments args;
    std::string problem;
    if (!ParseCopies(argc, argv, args, problem))
        return QdxMisuse(err, problem, helpHint);
    const auto asked = CatalogsAsked(args, err);
    if (!asked)
        return EXIT_ERROR;
    const std::vector<CKeyCatalog>& catalogs = *asked;
    CCopiesQuestion question;
    question.m_subject = 0;
    if (args.positional.size() == 2)
        question.m_strPath = Utf8ToUtf16(args.positional[1]);
    question.m_match = args.match.m_match;
    // Nothing sets this, so the search is not cancelled from here.
    const std::atomic<bool> never{false};
    CProgressCounters progress;
    const CCopiesResult result = FindCopies(catalogs, question, never, progress);
    for (const auto* list : {&result.m_taken.m_problems, &result.m_taken.m_warnings}) {
        for (const CKeyProblem& p : *list)
            QdxSay(err, catalogs[p.m_catalog].m_strLabel + u": " + p.m_strMessage);
    }
    // Without the subject there is nothing to list, so its own message stands without a path error
    // after it.
    if (!result.m_taken.m_problems.empty() && result.m_taken.m_problems.front().m_catalog == 0)
        return EXIT_ERROR;
    if (!result.m_bFound) {
        QdxSay(err, TEXT_PATH_NOT_FOUND);
        return EXIT_ERROR;
    }
    const uint64_t listed = CCopiesPrinter(result, catalogs, out, args.match.m_bTsv, args.fewerThan).Print();
    if (args.match.m_bSummary || IsTerminal(out))
        PrintSummary(result, err);
    // The listing is already out, but a problem with another catalog still makes the status 2, so
    // that a script does not take the listing as complete. Warnings leave the status alone.
    if (!result.m_taken.m_problems.empty())
        return EXIT_ERROR;
    return listed > 0 ? EXIT_LISTED : EXIT_NONE_LISTED;
}
