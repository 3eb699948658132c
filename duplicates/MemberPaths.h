#pragma once
// The second read of the duplicates: the paths, names and write times of chosen file
// records of one catalog, by their places among its file records.

#include "KeyCatalog.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct CProgressCounters;

struct CMemberPaths {
    struct Entry {
        uint32_t m_file = 0;    // its place among the file records
        uint32_t m_folder = 0;  // into m_folders
        uint64_t m_nameAt = 0;  // into m_text
        uint32_t m_nameLength = 0;
        uint64_t m_writeTime = 0;
    };
    struct Folder {
        uint64_t m_at = 0;  // into m_text
        uint32_t m_length = 0;
    };
    std::vector<Entry> m_entries;  // in the order of files asked (ascending)
    std::vector<Folder> m_folders;
    std::u16string m_text;
    std::u16string m_strProblem;
    bool m_bCancelled = false;
};

// files: ascending places. expectedFiles: the catalog's file records at the first read; a
// file that now holds another number of them has changed and is a problem.
CMemberPaths ReadMemberPaths(const CKeyCatalog& catalog, const std::vector<uint32_t>& files, uint64_t expectedFiles,
                             const std::atomic<bool>& cancel, CProgressCounters& progress);
