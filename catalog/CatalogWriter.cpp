#include "CatalogWriter.h"

#include "Archive.h"
#include "ExtensionBlock.h"
#include "FolderInfo.h"
#include "FolderTreeTestOptions.h"
#include "ProgressCounters.h"
#include "CatalogFormat.h"

#include <stdexcept>

namespace {
// Folders handed to the thread at a time: one lock and one wake-up of the writer per batch
// instead of per folder. Waking it costs the scanning thread more than the lock; with 1024
// the writer still lags the scan by a few hundred folders at most.
constexpr size_t BATCH = 1024;
// A head is a few hundred bytes at most; it is stored in memory, then moved to its place.
constexpr size_t HEAD_BUFFER = 1024;
}  // namespace

CCatalogWriter::CCatalogWriter(int fd, std::string fileName, const std::atomic<bool>* cancel,
                               CProgressCounters* progress, size_t bufferSize)
    : m_pArchive(std::make_unique<CArchive>(fd, CArchive::store, std::move(fileName), bufferSize))
{
    m_pArchive->m_pStopRequest = cancel;
    m_pArchive->m_pProgress = progress;
    m_pArchive->m_bStartWriteback = true;
    {
        CArchive blank(m_headBytes, HEAD_BUFFER);
        WriteCatalogHeader(blank, {});
        blank.Flush();
    }
    m_nHeaderAt = m_pArchive->Reserve(m_headBytes.size());  // the totals are known at the end
    m_batch.reserve(BATCH);
    m_thread = StartThread([this] { Loop(); });
}

CCatalogWriter::~CCatalogWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CCatalogWriter::FolderListed(const CFolderInfo& folder) { Queue(folder, false); }
void CCatalogWriter::FolderDone(const CFolderInfo& folder) { Queue(folder, true); }

void CCatalogWriter::Queue(const CFolderInfo& folder, bool done)
{
    m_batch.push_back({&folder, done});
    if (m_batch.size() == BATCH)
        HandOver();
}

void CCatalogWriter::HandOver()
{
    if (m_batch.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            m_queue.swap(m_batch);
        else
            m_queue.insert(m_queue.end(), m_batch.begin(), m_batch.end());
    }
    m_batch.clear();
    m_wake.notify_one();
}

void CCatalogWriter::Loop()
{
    std::vector<CEvent> batch;
    bool failed = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_bStop || !m_queue.empty(); });
        if (m_bStop)
            return;
        batch.swap(m_queue);
        m_bBusy = true;
        lock.unlock();
        std::exception_ptr error;
        if (!failed) {
            try {
                for (const CEvent& event : batch)
                    Write(event);
            } catch (...) {
                error = std::current_exception();  // the rest is dropped
                failed = true;
            }
        }
        batch.clear();
        lock.lock();
        if (error)
            m_error = error;
        m_bBusy = false;
        m_idle.notify_all();
    }
}

void CCatalogWriter::Write(const CEvent& event)
{
    CArchive& ar = *m_pArchive;
    if (!event.done) {
        m_heads.push_back(ar.Reserve(event.folder->StoredHeadSize()));
        return;
    }
    if (m_heads.empty())
        throw std::logic_error("CCatalogWriter: a folder done that was not listed");
    event.folder->StoreFiles(ar);
    {
        CArchive head(m_headBytes, HEAD_BUFFER);
        event.folder->StoreHead(head);
        head.Flush();
    }
    if (m_headBytes.size() != event.folder->StoredHeadSize())
        throw std::logic_error("CCatalogWriter: a head of another size than its place");
    ar.Overwrite(m_heads.back(), m_headBytes);
    m_heads.pop_back();
    if (!m_heads.empty() && ar.m_pProgress)
        BumpCounter(ar.m_pProgress->m_storedFolders);  // the top folder is not counted
}

void CCatalogWriter::Complete(const CCatalogHeader& header, const CCatalogExtras* extras)
{
    HandOver();
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [&] { return m_queue.empty() && !m_bBusy; });
        m_bStop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_error)
        std::rethrow_exception(m_error);
    if (!m_heads.empty())
        throw std::logic_error("CCatalogWriter: the top folder is not done");
    {
        CArchive bytes(m_headBytes, HEAD_BUFFER);
        WriteCatalogHeader(bytes, header);
        bytes.Flush();
    }
    m_pArchive->Overwrite(m_nHeaderAt, m_headBytes);
    if (extras)
        WriteExtensionBlock(*m_pArchive, *extras);
    m_pArchive->Flush();
}
