#pragma once
// The run of one question over catalogs in the duplicates and copies windows, written once:
// the CBackgroundJob that answers it, a serial number so that a stale hand-over is ignored,
// the 100 ms timer that shows the files read, the progress bar and the 中止 button shown
// while it runs, and the catalogs asked, kept until the hand-over.
//
//     run.Start(catalogs, work, failure);  // work(catalogs, cancel, progress) on the worker,
//                                          // over a copy of the catalogs
//     run.Cancel();                        // 中止: the worker ends at its next check
//     run.Stop();                          // closing: cancel, wait, show nothing
//
// On the queued hand-over the result is taken once; a complete one goes to done with the
// catalogs it was asked over, the status "検索が終わりました" already shown. A cancelled one
// (Result::m_bCancelled) or a failure (the work threw) goes to ended, with the failure's
// text (empty when cancelled) and the status already shown: an incomplete result is never
// shown. In both the job is idle again when the callback runs.
// The window owns the controls; they must outlive the run. User-interface thread only.

#include "BackgroundJob.h"
#include "KeyCatalog.h"

#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

// What the run shows in the window's controls; the same texts for every question.
class CQuestionRunControls {
public:
    // Hides the progress bar and 中止 until a run starts; the bar only moves (the files to
    // read are not known ahead).
    CQuestionRunControls(QLabel& status, QProgressBar& progress, QPushButton& cancel);

protected:
    void ShowRunning();
    void ShowFilesRead(int64_t files);
    void ShowCancelling();
    // The progress bar and 中止 go; the status says the search was cancelled.
    void ShowStopped();
    void HideProgress();
    void ShowFinished();
    // failure: the work's failure text; empty when it was cancelled.
    void ShowEnded(const QString& failure);
    static QString NoMemoryText();
    static QString ExceptionText(const std::exception& e);

private:
    QLabel& m_status;
    QProgressBar& m_progress;
    QPushButton& m_cancel;
};

template <typename Result> class CQuestionRun : private CQuestionRunControls {
public:
    using Work = std::function<Result(const std::vector<CKeyCatalog>& catalogs, const std::atomic<bool>& cancel,
                                      CProgressCounters& progress)>;
    using Done = std::function<void(Result result, std::vector<CKeyCatalog> catalogs)>;
    using Ended = std::function<void(const QString& failure)>;

    CQuestionRun(QLabel& status, QProgressBar& progress, QPushButton& cancel, Done done, Ended ended)
        : CQuestionRunControls(status, progress, cancel), m_done(std::move(done)), m_ended(std::move(ended))
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { OnTimer(); });
    }
    ~CQuestionRun() { m_job.Stop(); }
    CQuestionRun(const CQuestionRun&) = delete;
    CQuestionRun& operator=(const CQuestionRun&) = delete;

    // Starts work over catalogs. False when no thread could be started (failure says why;
    // nothing shown changes). Only while idle.
    bool Start(std::vector<CKeyCatalog> catalogs, Work work, QString& failure)
    {
        const unsigned serial = ++m_nSerial;
        try {
            m_job.Start(
                [catalogs, work = std::move(work)](const std::atomic<bool>& cancel, CProgressCounters& progress) {
                    return work(catalogs, cancel, progress);
                },
                // The timer lives as long as the run: a call still queued when the run goes is
                // dropped with it.
                [this, serial] {
                    QMetaObject::invokeMethod(
                        &m_timer, [this, serial] { OnFinished(serial); }, Qt::QueuedConnection);
                });
        } catch (const std::system_error& e) {
            failure = ExceptionText(e);
            return false;
        }
        m_running = std::move(catalogs);
        ShowRunning();
        m_timer.start();
        return true;
    }

    void Cancel()
    {
        if (!m_job.IsRunning())
            return;
        m_job.Cancel();
        ShowCancelling();
    }

    // Stops a running question and waits for it; its result is dropped, never shown.
    void Stop()
    {
        if (!m_job.IsRunning())
            return;
        m_job.Stop();
        ++m_nSerial;
        m_timer.stop();
        m_running.clear();
        ShowStopped();
    }

    bool IsRunning() const { return m_job.IsRunning(); }
    bool IsCancelRequested() const { return m_job.IsCancelRequested(); }

private:
    void OnTimer()
    {
        if (m_job.IsRunning() && !m_job.IsCancelRequested())
            ShowFilesRead(ReadCounter(m_job.Progress().m_loadedFiles));
    }

    void OnFinished(unsigned serial)
    {
        if (serial != m_nSerial || !m_job.IsRunning())
            return;
        m_timer.stop();
        HideProgress();
        std::vector<CKeyCatalog> catalogs = std::exchange(m_running, {});
        Result result;
        QString failure;
        try {
            result = m_job.TakeResult();
        } catch (const std::bad_alloc&) {
            failure = NoMemoryText();
        } catch (const std::exception& e) {
            failure = ExceptionText(e);
        }
        if (!failure.isEmpty() || result.m_bCancelled) {
            ShowEnded(failure);
            m_ended(failure);
            return;
        }
        ShowFinished();
        m_done(std::move(result), std::move(catalogs));
    }

    Done m_done;
    Ended m_ended;
    QTimer m_timer;
    std::vector<CKeyCatalog> m_running;  // the catalogs of the running question
    unsigned m_nSerial = 0;
    CBackgroundJob<Result> m_job;  // last member: its destructor stops the worker
};
