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
class CConsoleObserver : public ISaveJobObserver {
public:
    void OnStateText(const char*) override {}
    void OnProgressStopped() override {}
};

void ShowProgressLine(const CSaveJob& job)
{
    std::string folders, files;
    const CSaveJob::Phase phase = job.GetPhase();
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
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            shown += escaped;
        } else {
            shown += char(c);
        }
    }
    return shown;
}
}  // namespace

std::string FormatSaveWarnings(const CScanReport& report, bool forTerminal)
{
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
    if (total == 0)
        return text;
    char line[256];
    if (listed < total) {
        std::snprintf(line, sizeof line, "警告: ほか %lld 件は省略しました\n", (long long)(total - listed));
        text += line;
    }
    std::snprintf(line, sizeof line, "警告: 読み取れなかったフォルダ %lld 個、名前を変えたもの %lld 個\n",
                  (long long)report.m_unreadableFolders, (long long)report.m_changedNames);
    return text + line;
}

int RunSaveOnConsole(const std::string& target, const std::string& saveTo, int threads, const CLibraryChoice& library,
                     const CSaveRecording& recording)
{
    // The same checks as the save button, with the same texts.
    if (target.empty()) {
        std::fputs("保存対象を設定してください\n", stderr);
        return int(SaveExitStatus::failed);
    }
    if (const std::string problem = CheckTargetFolder(target); !problem.empty()) {
        std::fprintf(stderr, "%s\n", ShownPath(problem, ::isatty(STDERR_FILENO)).c_str());
        return int(SaveExitStatus::failed);
    }
    if (saveTo.empty()) {
        std::fputs("結果ファイル名を指定してください\n", stderr);
        return int(SaveExitStatus::failed);
    }

    CSaveJob job(target, saveTo, threads > 0 ? threads : DefaultScanThreads());
    job.SetRecording(recording);
    SetInterruptedJob(&job);
    CConsoleObserver observer;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    try {
        job.Start(&observer, [&] {
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_one();
        });
    } catch (const std::system_error& e) {  // no thread for the job: nothing was written
        SetInterruptedJob(nullptr);
        std::fprintf(stderr, "%s\n", ResourceErrorText(e).c_str());
        return int(SaveExitStatus::failed);
    } catch (const std::bad_alloc&) {
        SetInterruptedJob(nullptr);
        std::fputs("メモリが足りません\n", stderr);
        return int(SaveExitStatus::failed);
    }
    const bool live = ::isatty(STDERR_FILENO);
    {
        std::unique_lock lock(mutex);
        while (!done.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; })) {
            if (live)
                ShowProgressLine(job);
        }
    }
    const CSaveResult result = job.TakeResult();
    SetInterruptedJob(nullptr);
    if (live) {
        ShowProgressLine(job);
        std::fputc('\n', stderr);
    }
    if (const int sig = InterruptSignal(); sig != 0 && !result.Succeeded())
        EndByInterrupt(sig);  // the job has removed its temporary

    if (!result.Succeeded()) {
        std::fprintf(stderr, "%s\n", ShownPath(result.m_strMessage, live).c_str());
        return int(SaveExitStatus::failed);
    }
    std::printf("フォルダ数 %lld  ファイル数 %lld\n", (long long)result.m_totals.m_folderTotal,
                (long long)result.m_totals.m_fileTotal);
    std::fputs(FormatSaveWarnings(result.m_report, live).c_str(), stderr);
    std::puts("完了しました");
    // A signal that came too late to stop the save changes nothing: the catalog is complete.
    if (library.m_bAdd) {
        const CLibraryAddResult added =
            AddSavedCatalogToLibrary({saveTo, target, library.m_label, int64_t(std::time(nullptr)), {}});
        if (!added.m_bAdded) {
            std::fprintf(stderr, "警告: カタログは保存しましたが、ライブラリに追加できませんでした: %s\n",
                         ShownPath(added.m_strMessage, live).c_str());
            return int(SaveExitStatus::libraryFailed);
        }
        std::printf("ライブラリに追加しました: %s\n",
                    ShownPath(EncodeNativeName(added.m_strLabel), ::isatty(STDOUT_FILENO)).c_str());
        std::fflush(stdout);
    }
    return int(result.HasWarnings() ? SaveExitStatus::partial : SaveExitStatus::complete);
}
