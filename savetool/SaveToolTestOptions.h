#pragma once
// What a test may change in the save tool's windows, all in one place. A dialog takes them
// with CBrindletDlg::SetTestOptions before it starts a save; outside tests every field stays
// empty, and the dialog reads it as a plain member.

#include <functional>

struct CSaveToolTestOptions {
    // Called on the worker thread after each state text has been handed to the dialog
    // ("Reading folders", "Saving"), so a test can hold a job in a phase. Empty: not called.
    using WorkerHook = std::function<void(const char* stateText)>;
    WorkerHook m_workerHook;
};
