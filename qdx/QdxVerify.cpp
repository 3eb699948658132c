// qdx verify CATALOG [FOLDER] [--quick] [--summary]: the live folder against its catalog
// (compare/DiskVerify.h), one line per difference as qdx diff prints them, with ! for a file
// whose content differs although its size and write time agree.

#include "QdxCatalogCommands.h"

#include "BackgroundJob.h"
#include "DiffSummary.h"
#include "DiskVerify.h"
#include "NameCodec.h"
#include "SystemErrorText.h"
#include "QdxText.h"
#include "TerminalText.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>

namespace {
// Kept apart from the error status 2, so a script can tell a folder that differs from a check that
// failed.
constexpr int EXIT_DIFFERENT = 1;

// What the counters show: the scan, then the hashing, then the catalog's read.
void ShowProgress(FILE* err, const CProgressCounters& p)
{
    // While this is zero the hash part stays off the line. Amounts are cut to whole MiB by the
    // shift of 20: 5,767,168 bytes (5.5 MiB) shows as 5.
    const int64_t toHash = ReadCounter(p.m_bytesToHash);
    std::string line = "\r照合中: フォルダ " + QdxGrouped(uint64_t(ReadCounter(p.m_scannedFolders))) + "、ファイル " +
                       QdxGrouped(uint64_t(ReadCounter(p.m_scannedFiles))) + " 個";
    if (toHash > 0)
        line += "、ハッシュ " + QdxGrouped(uint64_t(ReadCounter(p.m_hashedBytes)) >> 20) + " / " +
                QdxGrouped(uint64_t(toHash) >> 20) + " MiB";
    if (const int64_t read = ReadCounter(p.m_loadedFiles); read > 0)
        line += "、カタログ " + QdxGrouped(uint64_t(read)) + " 個";
    // Erases what is left of a longer previous line. No line end is written, so the next call's
    // carriage return draws over the same row.
    line += "\033[K";
    std::fputs(line.c_str(), err);
}

// The check on a thread of its own while this one shows its progress.
CVerifyResult RunWithProgress(const std::string& catalog, CVerifyOptions options, FILE* err)
{
    CBackgroundJob<CVerifyResult> job;
    // The job gets its own copies of catalog and options; the lambda is mutable because it points
    // its options at the job's cancel flag and counters, which exist only once the job runs.
    job.Start([catalog, options](const std::atomic<bool>& cancel, CProgressCounters& progress) mutable {
        options.m_pStop = &cancel;
        options.m_pProgress = &progress;
        return VerifyCatalogOnDisk(catalog, options);
    });
    // Only this thread writes to err during the check. A finished job is noticed after at most one
    // more 100 ms sleep and redraw.
    while (!job.HasEnded()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ShowProgress(err, job.Progress());
    }
    // The progress row must be gone before the differences and problems are printed.
    std::fputs("\r\033[K", err);
    return job.TakeResult();
}

// The problems of the check, a line each on err: what could not be compared.
void PrintProblems(CQdxSession& session, const CVerifyResult& result)
{
    const bool terminal = IsTerminal(session.Err());
    const auto shown = [terminal](const std::string& bytes) { return terminal ? TerminalBytes(bytes) : bytes; };
    // Collected first and written in one call, after the differences.
    std::string text;
    for (const CScanProblem& problem : result.m_scan.m_problems)
        if (problem.m_kind == CScanProblem::Kind::unreadableFolder)
            text += "qdx: 読み取れないフォルダは照合していません: " + shown(problem.m_strPath) + " (" +
                    SystemErrorText(problem.m_nErrno) + ")\n";
    for (const CHashProblem& problem : result.m_hashes.m_problems) {
        if (problem.m_kind == CHashProblem::Kind::unreadableFile)
            text += "qdx: 読み取れないファイルは内容を照合していません: " + shown(problem.m_strPath) + " (" +
                    SystemErrorText(problem.m_nErrno) + ")\n";
        else
            text += "qdx: 読み取り中に変わったファイルは内容を照合していません: " + shown(problem.m_strPath) + "\n";
    }
    // The counters may exceed the lists. With 120 problems counted and 100 held in the lists, the
    // last line says 20 were omitted.
    const int64_t listed = int64_t(result.m_hashes.m_problems.size() + result.m_scan.m_problems.size());
    const int64_t total = result.m_scan.m_unreadableFolders + result.m_scan.m_changedNames +
                          result.m_hashes.m_unreadableFiles + result.m_hashes.m_changedFiles;
    if (listed < total)
        text += "qdx: ほか " + std::to_string(total - listed) + " 件は省略しました\n";
    std::fwrite(text.data(), 1, text.size(), session.Err());
}

void PrintSummary(FILE* err, const CVerifyResult& result)
{
    // The counts come from the same entries that were printed as lines, so the two agree. The
    // summary goes to err, which leaves out with nothing but differences.
    const CDiffSummary s = SummarizeDiff(result.m_diff.m_entries);
    std::fprintf(err, "qdx verify: %lld added (%s bytes), %lld removed (%s bytes), %lld changed", (long long)s.m_added,
                 QdxGrouped(s.m_addedBytes).c_str(), (long long)s.m_removed, QdxGrouped(s.m_removedBytes).c_str(),
                 (long long)s.m_changed);
    // Left out when contents were not compared, since a zero would read as a result.
    if (result.m_bContents)
        std::fprintf(err, ", %lld other content", (long long)s.m_content);
    if (result.m_scan.m_unreadableFolders > 0)
        std::fprintf(err, ", %lld folders unreadable", (long long)result.m_scan.m_unreadableFolders);
    std::fputc('\n', err);
}
}  // namespace

int RunQdxVerify(CQdxSession& session, CQdxArguments& args)
{
    if (args.positional.size() > 2)
        return session.Usage("too many arguments");
    // A reference on purpose: ReadStreamOnce may rewrite the argument, and the check and
    // FailReading below must both use the new path. The caller has to supply at least this one
    // positional argument.
    std::string& catalog = args.positional[0];
    // Runs before FOLDER is examined, so a stream that is no catalog is reported ahead of an empty
    // FOLDER.
    if (!session.ReadStreamOnce(catalog))
        return QDX_EXIT_ERROR;
    CVerifyOptions options;
    if (args.positional.size() == 2) {
        options.m_strFolder = args.positional[1];
        if (options.m_strFolder.empty())
            return session.Usage("FOLDER is empty");
    }
    options.m_bQuick = args.quick;
    options.m_pSystemPaths = g_qdxTestOptions.m_pSystemPaths;
    CVerifyResult result;
    try {
        // The thread is used only to keep the progress moving; with err redirected the check runs
        // right here and no control sequences end up in a log.
        result = IsTerminal(session.Err()) ? RunWithProgress(catalog, options, session.Err())
                                           : VerifyCatalogOnDisk(catalog, options);
    } catch (const std::system_error&) {
        // Thread creation reports an exhausted process limit as std::system_error; caught here, it
        // becomes a normal message with the error status.
        return session.Fail(u"スレッドを開始できません (システムの上限に達しています)");
    }
    switch (result.m_status) {
    case VerifyStatus::compared:
        break;
    case VerifyStatus::catalogFailed:
        // The catalog's own failure goes through FailReading so that a damaged file is named; the
        // statuses under default carry a message that is ready to print.
        return session.FailReading(catalog, result.m_loadStatus, result.m_strMessage);
    case VerifyStatus::cancelled:
        return QDX_EXIT_ERROR;
    default:
        return session.Fail(result.m_strMessage);
    }
    // The symbol and path go through Line together, so the path is escaped on a terminal and exact
    // in a file.
    for (const CDiffEntry& entry : result.m_diff.m_entries)
        session.Line(std::u16string(1, DiffKindSymbol(entry.kind)) + u" " + entry.path);
    PrintProblems(session, result);
    if (session.OutTerminal() || args.summary)
        PrintSummary(session.Err(), result);
    // A difference outranks an unreadable folder: three differences and one unreadable folder give
    // 1, no differences and one unreadable folder give 2.
    if (!result.m_diff.m_entries.empty())
        return EXIT_DIFFERENT;
    // Nothing differs in what could be read; what could not is no proof of sameness.
    return result.m_scan.m_unreadableFolders > 0 ? QDX_EXIT_ERROR : QDX_EXIT_OK;
}
