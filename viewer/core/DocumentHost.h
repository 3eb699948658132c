#pragma once
// What the document needs from the program around it (the application and main frame of
// the windows; a recording fake in tests). The host must outlive the document.

#include <cstdint>
#include <string_view>

class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;

    // Called on the load thread: queue the internal command id (ID_LOAD_STARTED ..
    // ID_LOAD_FINISHED) for the user-interface thread, which later hands it to
    // CQuorrinDoc::OnCommand. Must be thread-safe, keep the order of the ids, never run the
    // command inside this call, and work before the main window exists. Commands still
    // queued when the document is destroyed must be dropped.
    virtual void PostCommand(uint32_t id) = 0;

    // Called on the load thread (or on the user-interface thread when the first check of
    // OnOpenDocument fails): the load-failure report, a message box with an exclamation
    // icon titled with the application title. From the load thread the host hands the text
    // to the user-interface thread; it is queued before the ID_LOAD_FINISHED that follows.
    virtual void ReportLoadFailure(std::u16string_view text) = 0;

    // User-interface thread, once the loaded tree is shown: a warning about the file that
    // did not stop the load (its extension block is damaged, so its volume facts and hashes
    // are not used), a message box with an exclamation icon titled with the application
    // title.
    virtual void ReportLoadWarning(std::u16string_view text) = 0;

    // User-interface thread: ID_SHOW_STATUS (50000) sent to the main frame, which shows the
    // string stringId (StatusMessageText) in the status bar's first pane.
    virtual void ShowStatus(uint32_t stringId) = 0;

    // User-interface thread: the platform's error beep.
    virtual void Beep() = 0;
};
