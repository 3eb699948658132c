#pragma once
// Writes a catalog while a scan is still reading the folders, on a thread of its
// own, so that the file is nearly written when the scan ends. A folder's head comes before
// its subtree in the file but carries the subtree's totals: its place is kept free when the
// folder is listed and filled once the folder is done. The bytes are those StoreCatalog
// writes for the finished tree.
//
// The scanning thread only queues the folders (as the scan's listener); this writer reads
// a folder's names, files and subfolder count once it is listed and the rest once it is
// done, which the scan no longer changes by then.

#include "ScanFolder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CArchive;
struct CProgressCounters;
struct CCatalogHeader;
struct CCatalogExtras;

class CCatalogWriter final : public IScanListener {
public:
    // Writes into fd (an empty file; not owned) through a buffer of bufferSize bytes.
    // cancel (optional) stops the writing at the next flush; progress (optional) gets the
    // stored folders and files counted. Throws std::system_error when its thread cannot be
    // started.
    CCatalogWriter(int fd, std::string fileName, const std::atomic<bool>* cancel, CProgressCounters* progress,
                   size_t bufferSize = 1 << 20);
    // Stops the thread; what was written stays as it is (the caller drops the file).
    ~CCatalogWriter();
    CCatalogWriter(const CCatalogWriter&) = delete;
    CCatalogWriter& operator=(const CCatalogWriter&) = delete;

    void FolderListed(const CFolderInfo& folder) override;
    void FolderDone(const CFolderInfo& folder) override;

    // After the scan, once the top folder is done: waits for the thread, writes the header,
    // then the extension block of extras after the tree (none: the bare format, nothing
    // after it), and flushes. Throws what the writing met (CFileException,
    // CCancelledException, std::bad_alloc).
    void Complete(const CCatalogHeader& header, const CCatalogExtras* extras = nullptr);

private:
    struct CEvent {
        const CFolderInfo* folder;
        bool done;
    };
    void Queue(const CFolderInfo& folder, bool done);
    void HandOver();
    void Loop();
    void Write(const CEvent& event);

    std::unique_ptr<CArchive> m_pArchive;
    uint64_t m_nHeaderAt = 0;
    std::vector<uint64_t> m_heads;     // where each folder listed and not yet done begins
    std::vector<uint8_t> m_headBytes;  // one head, stored in memory before it goes to its place
    std::vector<CEvent> m_batch;       // the scanning thread's, not yet handed over
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<CEvent> m_queue;  // handed over; under the lock
    bool m_bStop = false;         // under the lock
    bool m_bBusy = false;         // the thread writes a batch; under the lock
    std::exception_ptr m_error;   // what stopped the writing; under the lock
    std::thread m_thread;
};
