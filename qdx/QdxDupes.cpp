/*
 * Runs the dupes command: the arguments become one list of catalogs, from the library or from the
 * files given, a duplicate search runs over that list, and its groups are printed as text or
 * tab-separated lines. Messages and the summary go to err, so out carries group lines only.
 * Printing works in batches: the batch's paths are made first, then its groups are formatted in
 * parallel from those paths, then written in order. Catalogs are referred to by their position in
 * the list throughout, so its order must not change once the search has run.
 */
#include "QdxDupes.h"

#include "DuplicateFinder.h"
#include "FileListText.h"
#include "NameCodec.h"
#include "ParallelFor.h"
#include "ProgressCounters.h"
#include "QdxCommandLine.h"
#include "QdxMatchArguments.h"
#include "QdxText.h"
#include "TerminalText.h"

#include <algorithm>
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

// Reads the options from argv[2] on and stops at the first problem. False means problem holds the
// text to show; args may then be half filled. Arguments that are not options collect in
// args.files.
bool ParseDupes(int argc, char** argv, DupesArguments& args, std::string& problem)
{
    CQdxCommandLine line(argc, argv, 2);
    std::string arg;
    while (line.NextOption(arg, args.files)) {
        // Reads arg and problem by reference, so it takes the value of whichever option the loop
        // is at, and a failure shows up in the check below.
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

// The lines of the groups, made on every processor a batch at a time (making a path walks
// its folders, scattered in memory) and written in order.
std::string Bytes(uint64_t n) { return QdxGrouped(n) + (n == 1 ? " byte" : " bytes"); }

// Formats the groups of one result. It keeps a reference to the result, which must outlive it, and
// holds the paths of one batch at a time, so memory follows the batch and not the whole result.
class CDupesPrinter {
public:
    CDupesPrinter(const CDuplicateResult& result, const std::vector<CKeyCatalog>& catalogs, FILE* out, bool tsv)
        : m_result(result), m_out(out), m_bTerminal(IsTerminal(out)), m_bTsv(tsv)
    {
        for (const CKeyCatalog& c : catalogs) {
            const std::string bytes = EncodeNativeName(c.m_strLabel);
            m_labels.push_back(m_bTerminal ? TerminalBytes(bytes) : bytes);
        }
        // AppendGroup indexes this list with the enum's numeric value, so the order here must be
        // that of the enumerators.
        for (const MatchKind kind : {MatchKind::certain, MatchKind::probable, MatchKind::candidate})
            m_kinds.push_back(EncodeNativeName(MatchKindText(kind)));
    }

    void Print()
    {
        constexpr size_t BATCH_MEMBERS = 1 << 18;
        constexpr size_t SLICES = 64;
        const std::vector<CDuplicateGroup>& groups = m_result.m_groups;
        std::vector<std::string> texts(SLICES);
        for (size_t first = 0; first < groups.size();) {
            // A batch of whole groups, cut into slices of about as many members each.
            size_t last = first;
            size_t members = 0;
            // Takes at least one group, so the outer loop always advances. A group is not split:
            // one of 300,000 members makes a batch of its own, above the limit.
            while (last < groups.size() && members < BATCH_MEMBERS)
                members += groups[last++].m_members;
            // One range covers the batch because the members of successive groups are numbered
            // consecutively.
            ResolvePaths(groups[first].m_firstMember, members);
            std::vector<size_t> cuts{first};
            size_t counted = 0;
            for (size_t g = first; g < last; ++g) {
                counted += groups[g].m_members;
                // Cuts after a group once the running count reaches the next 64th of the batch.
                // With groups of 900, 50 and 50 members, the first gives 900 * 64 >= 1000 * 1 and
                // the second 950 * 64 >= 1000 * 2, so each group becomes a slice. A group adds at
                // most one cut, and as long as groups have members there are at most SLICES
                // slices, which keeps texts[slice] in range.
                if (counted * SLICES >= members * cuts.size() && g + 1 < last)
                    cuts.push_back(g + 1);
            }
            cuts.push_back(last);
            // Each slice fills its own string and only reads the shared paths, so no lock is
            // needed.
            ForEachInParallel(cuts.size() - 1, 0, [&](size_t slice) {
                std::string& text = texts[slice];
                text.clear();
                for (size_t g = cuts[slice]; g < cuts[slice + 1]; ++g)
                    AppendGroup(g, text);
            });
            for (size_t slice = 0; slice + 1 < cuts.size(); ++slice)
                std::fwrite(texts[slice].data(), 1, texts[slice].size(), m_out);
            first = last;
        }
    }

private:
    // The paths of members [first, first + count) as shown, made catalog by catalog in each
    // catalog's order of entries (in runs, on every processor): members of one folder then
    // come one after another, so its path is made once and memory is read in order.
    void ResolvePaths(size_t first, size_t count)
    {
        m_first = first;
        m_slots.assign(count, {});
        std::vector<std::vector<std::pair<uint32_t, uint32_t>>> byCatalog(m_labels.size());  // entry, member
        for (size_t m = first; m < first + count; ++m) {
            const CMemberPaths& paths = m_result.PathsOf(m);
            // The entry's index is its distance from the start of its catalog's entry array, so
            // MemberEntry must refer into that same array.
            const uint32_t entry = uint32_t(&m_result.MemberEntry(m) - paths.m_entries.data());
            byCatalog[m_result.MemberCatalog(m)].emplace_back(entry, uint32_t(m - first));
        }
        ForEachInParallel(byCatalog.size(), 0, [&](size_t c) { std::sort(byCatalog[c].begin(), byCatalog[c].end()); });
        // Runs of a catalog's members, so that one catalog alone still uses every processor.
        constexpr size_t RUN = 4096;
        struct CRun {
            uint32_t m_catalog;
            size_t m_begin, m_end;
        };
        std::vector<CRun> runs;
        for (size_t c = 0; c < byCatalog.size(); ++c) {
            // 10,000 members give the runs [0, 4096), [4096, 8192) and [8192, 10000); a catalog
            // without members in the batch gives none, so a run has at least one member.
            for (size_t at = 0; at < byCatalog[c].size(); at += RUN)
                runs.push_back({uint32_t(c), at, std::min(byCatalog[c].size(), at + RUN)});
        }
        // Grows only, so that the strings can be reused by later batches. Texts beyond this
        // batch's runs are stale, but no slot points at them.
        m_texts.resize(std::max(m_texts.size(), runs.size()));
        ForEachInParallel(runs.size(), 0, [&](size_t r) {
            const CRun& run = runs[r];
            const std::vector<std::pair<uint32_t, uint32_t>>& refs = byCatalog[run.m_catalog];
            std::string& text = m_texts[r];
            text.clear();
            // A run stays within one catalog, so its first member's path table serves them all.
            const CMemberPaths& paths = m_result.PathsOf(first + refs[run.m_begin].second);
            // Stands for no folder yet, so that the run's first entry makes its folder's path.
            uint32_t folder = UINT32_MAX;
            std::string folderText;
            for (size_t i = run.m_begin; i < run.m_end; ++i) {
                const auto [entry, slot] = refs[i];
                const CMemberPaths::Entry& e = paths.m_entries[entry];
                if (e.m_folder != folder) {
                    folder = e.m_folder;
                    folderText.clear();
                    // Parts "a" and "b" with the name "c.txt" give \a\b\c.txt; a folder without
                    // parts gives \c.txt.
                    paths.ForEachFolderPart(folder, [&](std::u16string_view part) {
                        folderText += '\\';
                        AppendEncodedNativeName(part, folderText);
                    });
                    folderText += '\\';
                }
                const size_t at = text.size();
                text += folderText;
                AppendEncodedNativeName(paths.Name(e), text);
                // Stores an offset, not a pointer, since text may move as it grows. Each member
                // has its own slot, so runs write to different elements without a lock.
                m_slots[slot] = {uint32_t(r), uint32_t(text.size() - at), at};
            }
        });
    }

    // Needs ResolvePaths to have run for the batch holding group g, as the slots count from
    // m_first.
    void AppendGroup(size_t g, std::string& text) const
    {
        const CDuplicateGroup& group = m_result.m_groups[g];
        const std::string& kind = m_kinds[size_t(group.m_kind)];
        if (!m_bTsv) {
            text += kind + " " + QdxGrouped(group.m_members) + " files of " + Bytes(group.m_size) + ", " +
                    Bytes(group.m_bytesToFree) + " to free\n";
        }
        // The group number counts from 1 over the whole result, not the batch, and the size is
        // left ungrouped, unlike in the text form.
        const std::string lead = std::to_string(g + 1) + '\t' + kind + '\t' + std::to_string(group.m_size) + '\t';
        for (uint32_t m = group.m_firstMember; m < group.m_firstMember + group.m_members; ++m) {
            if (m_bTsv)
                text += lead;
            text += m_labels[m_result.MemberCatalog(m)];
            text += '\t';
            const CSlot& slot = m_slots[m - m_first];
            const std::string_view path(m_texts[slot.m_run].data() + slot.m_at, slot.m_length);
            text += m_bTerminal ? TerminalBytes(path) : std::string(path);
            if (m_bTsv) {
                text += '\t';
                text += EncodeNativeName(FormatFileDate(FILETIME::FromValue(m_result.MemberWriteTime(m))));
            }
            text += '\n';
        }
        if (!m_bTsv)
            text += '\n';
    }

    const CDuplicateResult& m_result;
    std::vector<std::string> m_labels;  // by catalog, as shown
    std::vector<std::string> m_kinds;   // by MatchKind
    // The batch's paths as shown: each member's in the text of the run that made it.
    struct CSlot {
        // Index into m_texts; m_at and m_length then give the path's bytes within that string.
        uint32_t m_run = 0;
        uint32_t m_length = 0;
        size_t m_at = 0;
    };
    size_t m_first = 0;
    std::vector<CSlot> m_slots;
    std::vector<std::string> m_texts;  // by run of a catalog's members
    FILE* m_out;
    const bool m_bTerminal;
    const bool m_bTsv;
};

}  // namespace

int RunQdxDupes(int argc, char** argv, FILE* out, FILE* err, const char* helpHint)
{
    DupesArguments args;
    std::string problem;
    if (!ParseDupes(argc, argv, args, problem))
        return QdxMisuse(err, problem, helpHint);
    std::vector<CKeyCatalog> catalogs;
    if (args.library) {
        auto listed = QdxLibraryCatalogs(err);
        if (!listed)
            return EXIT_ERROR;
        catalogs = std::move(*listed);
        if (catalogs.empty()) {
            // Not an error, but no group either: say why there is none.
            QdxSay(err, u"ライブラリにカタログがありません (qdx library add FILE で追加できます)。");
            return EXIT_NO_GROUPS;
        }
    } else {
        for (const std::string& file : args.files)
            catalogs.push_back(QdxFileCatalog(file));
    }
    CDuplicateOptions options;
    options.m_match = args.match.m_match;
    options.m_bAcross = args.across;
    // The search takes a cancel flag; this one stays false, so the command runs to its end.
    const std::atomic<bool> never{false};
    CProgressCounters progress;
    const CDuplicateResult result = FindDuplicates(catalogs, options, never, progress);
    // Both lists are printed before the groups, but only problems affect the exit status.
    for (const auto* list : {&result.m_taken.m_problems, &result.m_taken.m_warnings}) {
        for (const CKeyProblem& p : *list)
            QdxSay(err, catalogs[p.m_catalog].m_strLabel + u": " + p.m_strMessage);
    }
    CDupesPrinter(result, catalogs, out, args.match.m_bTsv).Print();
    if (args.match.m_bSummary || IsTerminal(out))
        std::fprintf(err, "qdx dupes: %s groups, %s files, %s bytes to free\n",
                     QdxGrouped(result.m_groups.size()).c_str(), QdxGrouped(result.m_nMembers).c_str(),
                     QdxGrouped(result.m_nBytesToFree).c_str());
    // Checked after printing, and ahead of the group count: a problem with one catalog gives the
    // error status even when groups were found.
    if (!result.m_taken.m_problems.empty())
        return EXIT_ERROR;
    return result.m_groups.empty() ? EXIT_NO_GROUPS : EXIT_GROUPS;
}
