#pragma once
// The hits of a search (CQuorrinDoc::m_searchResults, or the list a search walk builds
// before it hands it over), in the order the walk found them.
//
// A record is two pointers into the tree (CSearchResult), so a million hits take a few
// tens of megabytes; the path texts are made by whoever shows them.
//
// Threads: one thread at a time adds, clears or reads the records: the walk's worker for
// the list it builds, the user-interface thread for the document's. While it adds, the
// walk can also count into a progress counter of its job (CountInto), which a display on
// another thread reads.

#include "SearchResult.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CSearchResultList {
public:
    CSearchResultList() = default;
    CSearchResultList(const CSearchResultList&) = delete;
    CSearchResultList& operator=(const CSearchResultList&) = delete;
    CSearchResultList(CSearchResultList&&) = default;
    CSearchResultList& operator=(CSearchResultList&&) = default;

    void AddTail(CSearchResult result)
    {
        m_results.push_back(std::move(result));
        if (m_pCounter)
            m_pCounter->store(int64_t(m_results.size()), std::memory_order_relaxed);
    }
    void RemoveAll()
    {
        m_results.clear();
        m_results.shrink_to_fit();
        m_bCut = false;
    }
    // The walk that filled the list ended early on a cancel request; a request that came
    // after it had seen every name cut nothing, so only the walk can tell.
    void MarkCut() { m_bCut = true; }
    bool WasCut() const { return m_bCut; }
    // From now on every AddTail also stores the count into counter (nullptr: no longer).
    void CountInto(std::atomic<int64_t>* counter) { m_pCounter = counter; }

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

    int64_t GetCount() const { return int64_t(m_results.size()); }
    size_t size() const { return m_results.size(); }
    // The records the list has room for without growing.
    size_t capacity() const { return m_results.capacity(); }
    bool empty() const { return m_results.empty(); }
    const CSearchResult& operator[](size_t i) const { return m_results[i]; }
    std::vector<CSearchResult>::const_iterator begin() const { return m_results.begin(); }
    std::vector<CSearchResult>::const_iterator end() const { return m_results.end(); }

private:
    std::vector<CSearchResult> m_results;
    std::atomic<int64_t>* m_pCounter = nullptr;  // not owned
    bool m_bCut = false;
};
