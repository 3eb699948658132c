#pragma once
// The hits of a search (CQuorrinDoc::m_searchResults, or the list a search walk builds
// before it hands it over), in the order the walk found them.
//
// A record is two pointers into the tree, 16 bytes (the list does not keep CSearchResult
// objects, whose hint base adds a third word): ten million hits take 160 MB. Reading a
// record gives a CSearchResult by value; the path texts are made by whoever shows them.
//
// Threads: one thread at a time adds, clears or reads the records: the walk's worker for
// the list it builds, the user-interface thread for the document's. While it adds, the
// walk can also count into a progress counter of its job (CountInto), which a display on
// another thread reads.

#include "SearchResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

class CSearchResultList {
public:
    // One stored hit.
    struct Record {
        CFolderInfo* m_pFolder;
        CFileInfo* m_pItem;
    };

    // Walks the records, giving each as a CSearchResult.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CSearchResult;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CSearchResult;

        const_iterator() = default;
        explicit const_iterator(const Record* at) : m_pAt(at) {}
        CSearchResult operator*() const { return CSearchResult(m_pAt->m_pFolder, m_pAt->m_pItem); }
        const_iterator& operator++()
        {
            ++m_pAt;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_pAt;
            return before;
        }
        difference_type operator-(const const_iterator& other) const { return m_pAt - other.m_pAt; }
        bool operator==(const const_iterator& other) const { return m_pAt == other.m_pAt; }

    private:
        const Record* m_pAt = nullptr;
    };

    CSearchResultList() = default;
    CSearchResultList(const CSearchResultList&) = delete;
    CSearchResultList& operator=(const CSearchResultList&) = delete;
    CSearchResultList(CSearchResultList&&) = default;
    CSearchResultList& operator=(CSearchResultList&&) = default;

    void AddTail(const CSearchResult& result)
    {
        m_results.push_back({result.m_pFolder, result.m_pItem});
        Counted();
    }
    void AddTail(const Record& record)
    {
        m_results.push_back(record);
        Counted();
    }
    // Without touching the progress counter: for a walk that has shown its count already
    // and now moves its hits in (the counter must not fall back meanwhile).
    void AddTailUncounted(const Record& record) { m_results.push_back(record); }
    // Room for count more records without growing (a walk that knows its count reserves
    // once instead of growing by copies).
    void Reserve(size_t count) { m_results.reserve(m_results.size() + count); }
    void RemoveAll()
    {
        m_results.clear();
        m_results.shrink_to_fit();
        m_bCut = false;
        m_strFailure.clear();
    }
    // The walk that filled the list ended early on a cancel request; a request that came
    // after it had seen every name cut nothing, so only the walk can tell.
    void MarkCut() { m_bCut = true; }
    bool WasCut() const { return m_bCut; }
    // The walk ended on a name it could not test (a regular expression over its limits):
    // the list is cut, and message says why, for the user. Empty for a walk that did not.
    void MarkFailed(std::u16string message)
    {
        m_bCut = true;
        m_strFailure = std::move(message);
    }
    const std::u16string& Failure() const { return m_strFailure; }
    // From now on every AddTail also stores the count into counter (nullptr: no longer).
    void CountInto(std::atomic<int64_t>* counter) { m_pCounter = counter; }
    // Stores count into the counter given to CountInto, for a walk that keeps its hits
    // elsewhere until the end.
    void ShowCount(int64_t count) const
    {
        if (m_pCounter)
            m_pCounter->store(count, std::memory_order_relaxed);
    }

    int64_t GetCount() const { return int64_t(m_results.size()); }
    size_t size() const { return m_results.size(); }
    // The bytes the records take, room to grow included.
    size_t MemoryBytes() const { return m_results.capacity() * sizeof(Record); }
    bool empty() const { return m_results.empty(); }
    CSearchResult operator[](size_t i) const { return CSearchResult(m_results[i].m_pFolder, m_results[i].m_pItem); }
    const_iterator begin() const { return const_iterator(m_results.data()); }
    const_iterator end() const { return const_iterator(m_results.data() + m_results.size()); }

private:
    void Counted() { ShowCount(int64_t(m_results.size())); }

    std::vector<Record> m_results;
    std::atomic<int64_t>* m_pCounter = nullptr;  // not owned
    bool m_bCut = false;
    std::u16string m_strFailure;
};
