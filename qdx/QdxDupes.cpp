#include "QdxDupes.h"

#include "DuplicateFinder.h"
#include "FileListText.h"
#include "NameCodec.h"
#include "ProgressCounters.h"
#include "QdxCommandLine.h"
#include "QdxMatchArguments.h"
#include "TerminalText.h"

#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int EXIT_GROUPS = 0;
constexpr int EXIT_NO_GROUPS = 1;
constexpr int EXIT_ERROR = 2;

struct DupesArguments {
    bool library = false;
    std::vector<std::string> files;
    CQdxMatchArguments match;
    bool across = false;
};

bool ParseDupes(int argc, char** argv, DupesArguments& args, std::string& problem)
{
    CQdxCommandLine line(argc, argv, 2);
    std::string arg;
    while (line.NextOption(arg, args.files)) {
        const auto next = [&](std::string& value) { return line.Value(arg, value, problem); };
        if (arg == "--library")
            args.library = true;
        else if (arg == "--across")
            args.across = true;
        else if (!TakeQdxMatchOption(arg, next, args.match, problem))
            problem = "unknown option " + arg;
        if (!problem.empty())
            return false;
    }
    if (args.library && !args.files.empty())
        problem = "dupes takes --library or FILE..., not both";
    else if (!args.library && args.files.empty())
        problem = "dupes needs --library or FILE...";
    return problem.empty();
}

class CDupesPrinter {
public:
    CDupesPrinter(const CDuplicateResult& result, const std::vector<CKeyCatalog>& catalogs, FILE* out, bool tsv)
        : m_result(result), m_catalogs(catalogs), m_out(out), m_bTerminal(IsTerminal(out)), m_bTsv(tsv)
    {}

    void Print()
    {
        for (size_t g = 0; g < m_result.m_groups.size(); ++g) {
            const CDuplicateGroup& group = m_result.m_groups[g];
            const std::string kind = EncodeNativeName(MatchKindText(group.m_kind));
            if (!m_bTsv) {
                m_line = kind + " " + QdxGrouped(group.m_members) + " files of " + QdxGrouped(group.m_size) +
                         " bytes, " + QdxGrouped(group.m_bytesToFree) + " bytes to free\n";
                Write();
            }
            for (uint32_t m = group.m_firstMember; m < group.m_firstMember + group.m_members; ++m) {
                m_line.clear();
                if (m_bTsv)
                    m_line = std::to_string(g + 1) + '\t' + kind + '\t' + std::to_string(group.m_size) + '\t';
                AppendName(m_catalogs[m_result.MemberCatalog(m)].m_strLabel);
                m_line += '\t';
                AppendName(m_result.MemberPath(m));
                if (m_bTsv) {
                    m_line += '\t';
                    m_line += EncodeNativeName(FormatFileDate(FILETIME::FromValue(m_result.MemberWriteTime(m))));
                }
                m_line += '\n';
                Write();
            }
            if (!m_bTsv) {
                m_line = "\n";
                Write();
            }
        }
    }

private:
    void AppendName(std::u16string_view name)
    {
        const std::string bytes = EncodeNativeName(name);
        m_line += m_bTerminal ? TerminalBytes(bytes) : bytes;
    }
    void Write() { std::fwrite(m_line.data(), 1, m_line.size(), m_out); }

    const CDuplicateResult& m_result;
    const std::vector<CKeyCatalog>& m_catalogs;
    FILE* m_out;
    const bool m_bTerminal;
    const bool m_bTsv;
    std::string m_line;
};

}  // namespace

int RunQdxDupes(int argc, char** argv, FILE* out, FILE* err, const char* helpHint)
{
    const bool errTerminal = IsTerminal(err);
    auto errText = [errTerminal](std::u16string_view text) {
        const std::string bytes = EncodeNativeName(text);
        return errTerminal ? TerminalBytes(bytes) : bytes;
    };
    DupesArguments args;
    std::string problem;
    if (!ParseDupes(argc, argv, args, problem)) {
        std::fprintf(err, "qdx: %s\n%s", errText(Utf8ToUtf16(problem)).c_str(), helpHint);
        return EXIT_ERROR;
    }
    std::vector<CKeyCatalog> catalogs;
    if (args.library) {
        auto listed = QdxLibraryCatalogs(err);
        if (!listed)
            return EXIT_ERROR;
        catalogs = std::move(*listed);
    } else {
        for (const std::string& file : args.files)
            catalogs.push_back(QdxFileCatalog(file));
    }
    CDuplicateOptions options;
    options.m_match = args.match.m_match;
    options.m_bAcross = args.across;
    const std::atomic<bool> never{false};
    CProgressCounters progress;
    const CDuplicateResult result = FindDuplicates(catalogs, options, never, progress);
    for (const CKeyProblem& p : result.m_taken.m_problems)
        std::fprintf(err, "qdx: %s\n", errText(catalogs[p.m_catalog].m_strLabel + u": " + p.m_strMessage).c_str());
    CDupesPrinter(result, catalogs, out, args.match.m_bTsv).Print();
    if (args.match.m_bSummary || IsTerminal(out))
        std::fprintf(err, "qdx dupes: %s groups, %s files, %s bytes to free\n",
                     QdxGrouped(result.m_groups.size()).c_str(), QdxGrouped(result.m_nMembers).c_str(),
                     QdxGrouped(result.m_nBytesToFree).c_str());
    if (!result.m_taken.m_problems.empty())
        return EXIT_ERROR;
    return result.m_groups.empty() ? EXIT_NO_GROUPS : EXIT_GROUPS;
}
