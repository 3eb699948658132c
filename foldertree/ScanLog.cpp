/*
 * The reading side frees each block once it has used it up, and the destructor drains the log
 * through the same path.
 */
#include "ScanLog.h"

#include "ScanReport.h"

CScanLog::CScanLog() : m_pHead(new CBlock), m_pTail(m_pHead), m_pRead(m_pHead) {}

CScanLog::~CScanLog()
{
    CLogItem item;
    while (Next(item))
        delete item.problem;
    for (CBlock* block = m_pRead; block;) {
        CBlock* next = block->next.load(std::memory_order_relaxed);
        delete block;
        block = next;
    }
}

bool CScanLog::Next(CLogItem& item)
{
    for (;;) {
        if (m_nRead < m_pRead->count.load(std::memory_order_acquire)) {
            item = m_pRead->items[m_nRead++];
            return true;
        }
        // The writer links a next block only when this one is full and then leaves it alone, so
        // the reader may delete it.
        CBlock* next = m_nRead == BLOCK ? m_pRead->next.load(std::memory_order_acquire) : nullptr;
        if (!next)
            return false;
        delete m_pRead;
        m_pRead = next;
        m_nRead = 0;
    }
}
