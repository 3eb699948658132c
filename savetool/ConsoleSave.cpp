/*
 * Runs one save from start to exit status: it checks the input, starts the job, polls it for
 * progress, and turns its result into messages and a status. The job reports its end through a
 * callback that sets a flag under a mutex, while the calling thread wakes every 100 ms to redraw
 * the progress line. The job is registered for signals before it starts and unregistered before it
 * goes out of scope, since the signal handler calls into it. The formatting helpers escape control
 * characters only for output that goes to a terminal.
 */
#include "ConsoleSave.h"

#include "InterruptSignals.h"
#include "LibraryAdd.h"
#include "NameCodec.h"
#include "SaveJob.h"
#include "SystemErrorText.h"
#include "TargetCheck.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <new>
#include <system_error>

namespace {
// Ignores both notifications, because the waiting loop in RunSaveOnConsole reads phase and
// counters from the job itself.
class CConsoleObserver : public ISaveJobObserver {
public:
    void OnStateText(const char*) override {}
    void OnProgressStopped() override {}
};

// When the running phase began, for its rate and time left.
struct CPhaseClock {
    CSaveJob::Phase phase = CSaveJob::Phase::PHASE_READING;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
};

void ShowProgressLine(const CSaveJob& job, CPhaseClock& clock)
{
    const CSaveJob::Phase phase = job.GetPhase();
    const auto now = std::chrono::steady_clock::now();
    // Restarting the clock at each phase change keeps the time spent reading folders out of the
    // hashing rate.
    if (phase != clock.phase)
        clock = {phase, now};
    if (phase == CSaveJob::Phase::PHASE_HASHING) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - clock.since).count();
        const CHashProgressText text = FormatHashProgress(job.GetProgress(), elapsed);
        // Padded, so a shorter line covers the longer one before it.
        std::fprintf(stderr, "\r%-16s ファイル数 %-24s %-22s %-32s", "Hashing", text.m_strFiles.c_str(),
                     text.m_strBytes.c_str(), text.m_strRate.c_str());
        std::fflush(stderr);
        return;
    }
    std::string folders, files;
    // With nothing to show for this phase, the line already on the screen stays as it is.
    if (!FormatProgress(phase, job.GetProgress(), folders, files))
        return;
    const char* const state = phase == CSaveJob::Phase::PHASE_READING ? "Reading folders" : "Saving";
    std::fprintf(stderr, "\r%-16s フォルダ数 %-24s ファイル数 %-24s", state, folders.c_str(), files.c_str());
    std::fflush(stderr);
}

// A name may hold escape sequences; a terminal must not receive them raw.
std::string ShownPath(const std::string& path, bool forTerminal)
{
    if (!forTerminal)
        return path;
    std::string shown;
    // The unsigned type matters: as a signed char, the bytes of a UTF-8 character would be
    // negative, fall below 0x20 and be escaped too.
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            // Three octal digits, so ESC (0x1b) appears as \033. With the backslash and the ending
            // zero that takes 5 of the 8 bytes.
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            shown += escaped;
        } else {
            shown += char(c);
        }
    }
    return shown;
}
}  // namespace

namespace {
// The lines of the files that have no hash, and their summary.
std::string FormatHashWarnings(const CHashReport& report, bool forTerminal)
{
    std::string text;
    for (const CHashProblem& problem : report.m_problems) {
        const std::string path = ShownPath(problem.m_strPath, forTerminal);
        if (problem.m_kind == CHashProblem::Kind::unreadableFile)
            text += "警告: 読み取れないファイルのハッシュは記録していません: " + path + " (" +
                    SystemErrorText(problem.m_nErrno) + ")\n";
        else
            text += "警告: 読み取り中に変わったファイルのハッシュは記録していません: " + path + "\n";
    }
    const int64_t listed = int64_t(report.m_problems.size());
    // The counters cover every problem, while the list may hold fewer. With 100 listed and a total
    // of 103, the line below reports 3 omitted.
    const int64_t total = report.m_unreadableFiles + report.m_changedFiles;
    if (total == 0)
        return text;
    char line[256];
    if (listed < total) {
        std::snprintf(line, sizeof line, "警告: ほか %lld 件は省略しました\n", (long long)(total - listed));
        text += line;
    }
    std::snprintf(line, sizeof line,
                  "警告: ハッシュのないファイル: 読み取れなかったもの %lld 個、変わったもの %lld 個\n",
                  (long long)report.m_unreadableFiles, (long long)report.m_changedFiles);
    return text + line;
}
}  // namespace

std::string FormatSaveWarnings(const CScanReport& report, bool forTerminal, const CHashReport* hashReport)
{
    // Built apart from the folder warnings so that both returns below can append it: files may
    // lack hashes even when every folder was read.
    const std::string hashText = hashReport ? FormatHashWarnings(*hashReport, forTerminal) : std::string();
    std::string text;
    for (const CScanProblem& problem : report.m_problems) {
        const std::string path = ShownPath(problem.m_strPath, forTerminal);
        if (problem.m_kind == CScanProblem::Kind::unreadableFolder)
            text += "警告: 読み取れないフォルダを空のフォルダとして保存しました: " + path + " (" +
                    SystemErrorText(problem.m_nErrno) + ")\n";
        else
            text += "警告: 改行を含む名前を変えて保存しました: " + path + "\n";
    }
    const int64_t listed = int64_t(report.m_problems.size());
    const int64_t total = report.m_unreadableFolders + report.m_changedNames;
    // Without folder or name problems there is no summary for them, but the hash warnings still go
    // out.
    if (total == 0)
        return text + hashText;
    char line[256];
    if (listed < total) {
        std::snprintf(line, sizeof line, "警告: ほか %lld 件は省略しました\n", (long long)(total - listed));
        text += line;
    }
    std::snprintf(line, sizeof line, "警告: 読み取れなかったフォルダ %lld 個、名前を変えたもの %lld 個\n",
                  (long long)report.m_unreadableFolders, (long long)report.m_changedNames);
    return text + line + hashText;
}

int RunSaveOnConsole(const std::string& target, const std::string& saveTo, int threads, const CLibraryChoice& library,
                     bool hash, const CSaveRecording& recording)
{
    // The same checks as the save button, with the same texts.
    if (target.empty()) {
        std::fputs("保存対象を設定してください\n", stderr);
        return int(SaveExitStatus::failed);
    }
    // The text may contain the folder's name, so it is escaped like a path when standard error is
    // a terminal.
    if (const std::string problem = CheckTargetFolder(target); !problem.empty()) {
        std::fprintf(stderr, "%s\n", ShownPath(problem, ::isatty(STDERR_FILENO)).c_str());
        return int(SaveExitStatus::failed);
    }
    if (saveTo.empty()) {
        std::fputs("結果ファイル名を指定してください\n", stderr);
        return int(SaveExitStatus::failed);
    }

    // The scan gets a resolved thread count, but the hash options get the number as given, so 0
    // still means "default" there and hashing can choose its own.
    CSaveJob job(target, saveTo, threads > 0 ? threads : DefaultScanThreads(), {hash, threads});
    job.SetRecording(recording);
    // Registered before Start, so a signal that arrived earlier cancels the job at once instead of
    // being lost.
    SetInterruptedJob(&job);
    CConsoleObserver observer;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    try {
        job.Start(&observer, [&] {
            // Notifying under the lock keeps the waiting thread from seeing finished and moving on
            // before notify_one has been called.
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_one();
        });
    } catch (const std::system_error& e) {  // no thread for the job: nothing was written
        // The handler must not keep a pointer to a job that is destroyed on return; each way out
        // after registration clears it first.
        SetInterruptedJob(nullptr);
        std::fprintf(stderr, "%s\n", ResourceErrorText(e).c_str());
        return int(SaveExitStatus::failed);
    } catch (const std::bad_alloc&) {
        SetInterruptedJob(nullptr);
        std::fputs("メモリが足りません\n", stderr);
        return int(SaveExitStatus::failed);
    }
    const bool live = ::isatty(STDERR_FILENO);
    CPhaseClock clock;
    {
        std::unique_lock lock(mutex);
        // Returns false after 100 ms without an end, which is the moment to redraw. The predicate
        // also covers a job that finished before the wait began, and wakeups without cause.
        while (!done.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; })) {
            if (live)
                ShowProgressLine(job, clock);
        }
    }
    const CSaveResult result = job.TakeResult();
    SetInterruptedJob(nullptr);
    if (live) {
        // One last redraw shows the final counters, which may have moved since the last poll; the
        // line break then frees the line for the messages below.
        ShowProgressLine(job, clock);
        std::fputc('\n', stderr);
    }
    // A signal counts only if the save did not succeed. This comes before the general failure
    // branch, so an interrupted save ends by its signal rather than with status 1.
    if (const int sig = InterruptSignal(); sig != 0 && !result.Succeeded())
        EndByInterrupt(sig);  // the job has removed its temporary

    if (!result.Succeeded()) {
        std::fprintf(stderr, "%s\n", ShownPath(result.m_strMessage, live).c_str());
        return int(SaveExitStatus::failed);
    }
    std::printf("フォルダ数 %lld  ファイル数 %lld\n", (long long)result.m_totals.m_folderTotal,
                (long long)result.m_totals.m_fileTotal);
    // Warnings go to standard error and the totals to standard output, so a script can separate
    // them.
    std::fputs(FormatSaveWarnings(result.m_report, live, &result.m_hashReport).c_str(), stderr);
    std::puts("完了しました");
    // A signal that came too late to stop the save changes nothing: the catalog is complete.
    if (library.m_bAdd) {
        // The empty last field selects the default library folder, and the label stays unset
        // unless the user gave one.
        const CLibraryAddResult added =
            AddSavedCatalogToLibrary({saveTo, target, library.m_label, int64_t(std::time(nullptr)), {}});
        if (!added.m_bAdded) {
            std::fprintf(stderr, "警告: カタログは保存しましたが、ライブラリに追加できませんでした: %s\n",
                         ShownPath(added.m_strMessage, live).c_str());
            // This status wins over partial: a save with warnings that also fails here returns 3,
            // not 2, though its warnings have already been printed.
            return int(SaveExitStatus::libraryFailed);
        }
        // Standard output is tested by itself, as it may be redirected while standard error is
        // still a terminal.
        std::printf("ライブラリに追加しました: %s\n",
                    ShownPath(EncodeNativeName(added.m_strLabel), ::isatty(STDOUT_FILENO)).c_str());
        std::fflush(stdout);
    }
    return int(result.HasWarnings() ? SaveExitStatus::partial : SaveExitStatus::complete);
}
