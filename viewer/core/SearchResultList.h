#pragma once
// The hits of the last search (CQuorrinDoc::m_searchResults), in the order the walk found
// them, with a hit count that another thread may read while the walk appends.
//
// Threads: one thread at a time adds, clears or reads the records - the thread that runs
// the walk while it runs (the windows keep every other thread off the list until the walk
// has ended), the user-interface thread otherwise. GetCount() may be called from any
// thread (the progress display reads it every 100 ms); it is a relaxed atomic, so it may
// lag but never tears.

#include "SearchResult.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CSearchResultList {
public:
    CSearchResultList() = default;
    CSearchResultList(const CSearchResultList&) = delete;
    CSearchResultList& operator=(const CSearchResultList&) = delete;

    void AddTail(CSearchResult result)
    {
        m_results.push_back(std::move(result));
        m_nCount.store(int64_t(m_results.size()), std::memory_order_relaxed);
    }
    void RemoveAll()
    {
        m_results.clear();
        m_results.shrink_to_fit();
        m_nCount.store(0, std::memory_order_relaxed);
    }

    // Puts the records in the order order gives (record i becomes the former order[i]);
    // order must be a permutation of 0 .. size() - 1. The count does not change.
    void Reorder(const std::vector<uint32_t>& order)
    {
        std::vector<CSearchResult> sorted;
        sorted.reserve(m_results.size());
        for (uint32_t i : order)
            sorted.push_back(std::move(m_results[i]));
        m_results.swap(sorted);
    }

    // Any thread.
    int64_t GetCount() const { return m_nCount.load(std::memory_order_relaxed); }

    // User-interface thread only.
    size_t size() const { return m_results.size(); }
    bool empty() const { return m_results.empty(); }
    const CSearchResult& operator[](size_t i) const { return m_results[i]; }
    std::vector<CSearchResult>::const_iterator begin() const { return m_results.begin(); }
    std::vector<CSearchResult>::const_iterator end() const { return m_results.end(); }

private:
    std::vector<CSearchResult> m_results;
    std::atomic<int64_t> m_nCount{0};
};
