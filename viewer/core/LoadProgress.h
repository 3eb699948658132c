#pragma once
// The load progress dialog (CReadStatusDlg, dialog 310) as the document drives it while it
// handles ID_LOAD_STARTED .. ID_LOAD_FINISHED. The windows implement it; it is not owned by
// the document and must outlive it or be unset first. User-interface thread only.
//
// The counts come from the counters of the document's load (Watch): control 1000 shows
// FormatLoadCount(loaded files, stored files), control 1001 FormatLoadCount(loaded
// folders, stored folders), on every tick of timer 23429 and on RefreshCounts.

#include <string_view>

struct CProgressCounters;

class ILoadProgress {
public:
    virtual ~ILoadProgress() = default;

    // The counters to show (not owned; they outlive the watch); nullptr shows nothing.
    virtual void Watch(const CProgressCounters* pCounters) = 0;
    virtual void SetStatusText(std::u16string_view text) = 0;  // control 1002
    virtual void ClearCounts() = 0;                            // controls 1000 and 1001 emptied
    virtual void RefreshCounts() = 0;                          // both counts shown at once
    virtual void StartTimer() = 0;                             // timer 23429, every 100 ms
    virtual void StopTimer() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};
