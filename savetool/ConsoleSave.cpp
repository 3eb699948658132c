#include "ConsoleSave.h"

#include "SaveJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {
class CConsoleObserver : public ISaveJobObserver {
public:
    void OnStateText(const char*) override {}
    void OnProgressStopped() override {}
};

void ShowProgressLine(const CSaveJob& job)
{
    std::string folders, files;
    const int phase = job.GetPhase();
    if (!FormatProgress(phase, folders, files))
        return;
    std::fprintf(stderr, "\r%-16s フォルダ数 %-24s ファイル数 %-24s", phase == 0 ? "Reading folders" : "Saving",
                 folders.c_str(), files.c_str());
    std::fflush(stderr);
}
}  // namespace

int RunSaveOnConsole(const std::string& target, const std::string& saveTo)
{
    // The same checks as the save button, with the same texts.
    struct stat st;
    if (target.empty()) {
        std::fputs("保存対象を設定してください\n", stderr);
        return 1;
    }
    if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fputs("保存対象としてフォルダを設定してください\n", stderr);
        return 1;
    }
    if (saveTo.empty()) {
        std::fputs("結果ファイル名を指定してください\n", stderr);
        return 1;
    }

    CSaveJob job(target, saveTo);
    CConsoleObserver observer;
    CSaveResult result;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread worker([&] {
        CSaveResult r = job.Run(&observer);
        std::lock_guard lock(mutex);
        result = std::move(r);
        finished = true;
        done.notify_one();
    });
    const bool live = ::isatty(STDERR_FILENO);
    {
        std::unique_lock lock(mutex);
        while (!done.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; })) {
            if (live)
                ShowProgressLine(job);
        }
    }
    worker.join();
    if (live) {
        ShowProgressLine(job);
        std::fputc('\n', stderr);
    }

    if (!result.Succeeded()) {
        std::fprintf(stderr, "%s\n", result.m_strMessage.c_str());
        return 1;
    }
    std::printf("フォルダ数 %lld  ファイル数 %lld\n", (long long)result.m_totals.m_folderTotal,
                (long long)result.m_totals.m_fileTotal);
    if (result.m_report.m_unreadableFolders)
        std::printf("Unreadable folders (saved empty): %lld\n", (long long)result.m_report.m_unreadableFolders);
    if (result.m_report.m_changedNames)
        std::printf("Names with line breaks (stored as \u240A/\u240D): %lld\n", (long long)result.m_report.m_changedNames);
    std::puts("完了しました");
    return 0;
}
