/*
 * Each fake writes down the calls it gets, so a test can compare them, and their order, with an
 * expected list. CFakeHost is the one built for two threads: a load thread posts commands into its
 * queue while the test thread takes them out and hands them to the document, with one mutex over
 * the queue and both logs. The view, progress, clipboard and message fakes take no lock. The views
 * share a log owned by the test, which shows the order between views as well.
 */
#pragma once
// Recording fakes of the interfaces the windows implement: the document host (a queue of
// posted commands that the test's "user-interface thread" pumps), views, the load progress
// dialog, the clipboard and the message sink.

#include "Clipboard.h"
#include "DocumentHost.h"
#include "DocumentView.h"
#include "LoadProgress.h"
#include "MessageSink.h"
#include "QuorrinDoc.h"
#include "SearchResult.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace testtree {

// Events in the order the document produced them: "post 40000", "report" (a failure's
// text in Reports()), "warning" (likewise), "status 37000", "beep".
class CFakeHost : public IDocumentHost {
public:
    // Queue and event log change under the same lock, so the log shows commands in the order in
    // which they are later handed out. notify_all wakes a waiter in either PumpUntilFinished or
    // WaitForPost.
    void PostCommand(uint32_t id) override
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(id);
        m_events.push_back("post " + std::to_string(id));
        m_signal.notify_all();
    }
    void ReportLoadFailure(std::u16string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_reports.emplace_back(text);
        m_events.push_back("report");
    }
    // Warnings and failures share m_reports; only the event log tells which of the two a text was.
    void ReportLoadWarning(std::u16string_view text) override
    {
        std::lock_guard lock(m_mutex);
        m_reports.emplace_back(text);
        m_events.push_back("warning");
    }
    void ShowStatus(uint32_t id) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back("status " + std::to_string(id));
    }
    void Beep() override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back("beep");
    }

    // The user-interface thread's message loop: hands queued commands to the document until
    // ID_LOAD_FINISHED has been handled. False when it does not come within the timeout.
    bool PumpUntilFinished(CQuorrinDoc& doc, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        // The timeout applies to each wait for a command and not to the whole pump, so a load that
        // keeps posting may take longer in total.
        for (;;) {
            uint32_t id;
            {
                std::unique_lock lock(m_mutex);
                // The condition is tested before waiting too, so commands posted before the pump
                // started are not missed.
                if (!m_signal.wait_for(lock, timeout, [this] { return !m_queue.empty(); }))
                    return false;
                id = m_queue.front();
                m_queue.pop_front();
            }
            // Runs after the lock is released. The document may call back into ShowStatus or a
            // report method, and locking this non-recursive mutex twice on one thread would
            // deadlock.
            doc.OnCommand(id);
            // Anything queued behind ID_LOAD_FINISHED stays there for a later pump.
            if (id == ID_LOAD_FINISHED)
                return true;
        }
    }
    // Waits until id has been posted (without handling anything).
    bool WaitForPost(uint32_t id, std::chrono::seconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock lock(m_mutex);
        // Looks through the whole queue, as earlier commands are still waiting in front. An id
        // that has already been pumped is gone from the queue, so waiting for it runs into the
        // timeout.
        return m_signal.wait_for(lock, timeout, [&] {
            for (uint32_t q : m_queue)
                if (q == id)
                    return true;
            return false;
        });
    }

    // Returns a copy, so the caller can go through it while other threads keep adding events.
    std::vector<std::string> Events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<std::u16string> Reports()
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    size_t Queued()
    {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }
    // Empties the logs but not the queue: commands posted earlier are still handed out by the next
    // pump.
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
        m_reports.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    std::deque<uint32_t> m_queue;
    std::vector<std::string> m_events;
    std::vector<std::u16string> m_reports;
};

class CFakeView : public IDocumentView {
public:
    // Keeps a reference to the log, which therefore has to outlive the view.
    CFakeView(std::string name, std::vector<std::string>& log) : m_strName(std::move(name)), m_log(log) {}
    void OnUpdate(IDocumentView*, UpdateHint hint, CObject* object) override
    {
        std::string entry = m_strName + " hint " + std::to_string(int(hint));
        // A null object fails this cast, so a plain update logs its hint alone and leaves
        // m_lastTarget from the previous jump in place.
        if (auto* result = dynamic_cast<CSearchResult*>(object)) {
            // A full jump target is copied with its path; a bare search result is first converted
            // into one.
            const auto* typed = dynamic_cast<CJumpTarget*>(object);
            m_lastTarget = typed ? *typed : CJumpTarget(*result);
            entry += " jump";
        }
        m_log.push_back(entry);
    }
    void OnLoadStarting() override { m_log.push_back(m_strName + " drop"); }

    CJumpTarget m_lastTarget;

private:
    std::string m_strName;
    std::vector<std::string>& m_log;
};

class CFakeProgress : public ILoadProgress {
public:
    void SetStatusText(std::u16string_view text) override { m_log.push_back(u"status " + std::u16string(text)); }
    // Adds nothing to the log. Tests compare the stored pointer instead.
    void Watch(const CProgressCounters* pCounters) override { m_pWatched = pCounters; }
    void ClearCounts() override { m_log.push_back(u"clear"); }
    void RefreshCounts() override { m_log.push_back(u"counts"); }
    void StartTimer() override { m_log.push_back(u"timer on"); }
    void StopTimer() override { m_log.push_back(u"timer off"); }
    void Show() override { m_log.push_back(u"show"); }
    void Hide() override { m_log.push_back(u"hide"); }
    std::vector<std::u16string> m_log;
    const CProgressCounters* m_pWatched = nullptr;
};

class CFakeClipboard : public IClipboard {
public:
    // The attempt is logged before the failure flag is looked at, as in the other steps, so a
    // failed step still appears in the log.
    bool Open() override
    {
        m_log.push_back("open");
        return !m_bFailOpen;
    }
    bool Empty() override
    {
        m_log.push_back("empty");
        if (m_bFailEmpty)
            return false;
        m_text.clear();
        return true;
    }
    char16_t* AllocateBlock(size_t units) override
    {
        m_log.push_back("alloc " + std::to_string(units));
        return m_bFailAlloc ? nullptr : IClipboard::AllocateBlock(units);
    }
    void FreeBlock(char16_t* block) override
    {
        m_log.push_back("free");
        IClipboard::FreeBlock(block);
    }
    bool SetUnicodeText(char16_t* block, size_t units) override
    {
        m_log.push_back("set");
        // On failure the block still belongs to the caller, who has to release it. Ownership
        // passes only when the result is true.
        if (m_bFailSet)
            return false;
        // Takes exactly units characters, the terminating NUL among them if the caller counted it.
        // The block is then deleted directly, so a successful set leaves no "free" in the log.
        m_text.assign(block, units);
        delete[] block;
        return true;
    }
    void Close() override { m_log.push_back("close"); }

    bool m_bFailOpen = false, m_bFailEmpty = false, m_bFailAlloc = false, m_bFailSet = false;
    std::u16string m_text = u"before";  // what the clipboard holds, with its NUL
    std::vector<std::string> m_log;
};

class CFakeMessages : public IMessageSink {
public:
    void ShowMessage(std::u16string_view text) override { m_texts.emplace_back(text); }
    std::vector<std::u16string> m_texts;
};

}  // namespace testtree
