#pragma once
// The counts of a difference list, for qdx's summary line and the viewer's status text:
// entries of each kind (files and folders), and the bytes of the files added and removed.

#include "DiffEntry.h"

#include <cstdint>
#include <vector>

struct CDiffSummary {
    int64_t m_added = 0;
    int64_t m_removed = 0;
    int64_t m_changed = 0;
    int64_t m_moved = 0;
    int64_t m_content = 0;      // same size and write time, other content
    uint64_t m_addedBytes = 0;  // files only: a folder's total would count them twice
    uint64_t m_removedBytes = 0;
};

CDiffSummary SummarizeDiff(const std::vector<CDiffEntry>& entries);
