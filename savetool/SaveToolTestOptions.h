#pragma once
// What a test may change in the save tool, all in one place. A dialog takes them with
// CBrindletDlg::SetTestOptions before it starts a save and hands them to the job
// (CSaveJob::SetTestOptions); outside tests every field stays empty, and both read them as a
// plain member.

#include <cstdint>
#include <functional>

struct CSaveToolTestOptions {
    // Called on the worker thread after each state text has been handed to the dialog
    // ("Reading folders", "Saving"), so a test can hold a job in a phase. Empty: not called.
    using WorkerHook = std::function<void(const char* stateText)>;
    WorkerHook m_workerHook;
    // Called on the job's thread with the number of folders listed so far (the target
    // included), after each folder is listed and before the catalog's writer hears of it, in
    // the order the catalog lists them. Empty: not called.
    using ListedHook = std::function<void(int64_t listed)>;
    ListedHook m_listedHook;
};
