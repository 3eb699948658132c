#pragma once
// What a scanner that scans one part of the tree (a task) hands to the thread that puts the
// parts together, in the order a one-thread scan meets them: written by one thread, read
// by another as it grows.

#include <atomic>
#include <cstdint>

class CFolderInfo;
struct CScanProblem;
struct CScanTask;

// One thing a task met. Problems and tasks are owned by the log until taken.
struct CLogItem {
    enum class Kind : uint8_t { listed, done, doneToSum, problem, task };
    Kind kind;
    uint32_t index = 0;  // doneToSum: the first child folder whose totals are not yet in
    CFolderInfo* folder = nullptr;
    CScanProblem* problem = nullptr;
    CScanTask* task = nullptr;
};

// Items written by one thread and read by another as they come: blocks that never move,
// each with a count published after its items are written. Without locks: one writer and
// one reader at a time.
class CScanLog {
public:
    CScanLog();
    ~CScanLog();  // drops the problems not yet taken
    CScanLog(const CScanLog&) = delete;
    CScanLog& operator=(const CScanLog&) = delete;

    // Writer.
    void Append(const CLogItem& item)
    {
        uint32_t n = m_pTail->count.load(std::memory_order_relaxed);
        if (n == BLOCK) {
            CBlock* block = new CBlock;
            m_pTail->next.store(block, std::memory_order_release);
            m_pTail = block;
            n = 0;
        }
        m_pTail->items[n] = item;
        m_pTail->count.store(n + 1, std::memory_order_release);
    }

    // Reader: the next item when there is one by now.
    bool Next(CLogItem& item);

private:
    static constexpr uint32_t BLOCK = 1024;
    struct CBlock {
        CLogItem items[BLOCK];
        std::atomic<uint32_t> count{0};
        std::atomic<CBlock*> next{nullptr};
    };
    CBlock* m_pHead;
    CBlock* m_pTail;  // the writer's
    CBlock* m_pRead;  // the reader's
    uint32_t m_nRead = 0;
};
