#pragma once
// The second read of the duplicates: the paths, names and write times of chosen file
// records of one catalog, by their places among its file records.

#include "KeyCatalog.h"

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

struct CProgressCounters;

struct CMemberPaths {
    struct Entry {
        uint32_t m_file = 0;    // its place among the file records
        uint32_t m_folder = 0;  // into m_folders
        uint32_t m_nameAt = 0;  // into m_text
        uint32_t m_nameLength = 0;
        uint64_t m_writeTime = 0;
    };
    // The folders holding a member and those above them, each by its name and parent.
    struct Folder {
        uint32_t m_parent = UINT32_MAX;  // into m_folders; none for the top
        uint32_t m_nameAt = 0;
        uint32_t m_nameLength = 0;
    };
    std::vector<Entry> m_entries;     // in the order of files asked (ascending)
    std::vector<uint32_t> m_entryOf;  // per file record: its entry, or none (dropped once not needed)
    std::vector<Folder> m_folders;
    std::u16string m_text;
    std::u16string m_strProblem;
    bool m_bCancelled = false;

    // "\Docs\a.txt"; "\a.txt" in the top folder.
    std::u16string Path(const Entry& entry) const;
    // The same path's parts, each to be put after a backslash: the folders below the top
    // from the top down, then the name. For a writer that makes no string of it first.
    template <typename Part> void ForEachPart(const Entry& entry, Part&& part) const
    {
        ForEachFolderPart(entry.m_folder, part);
        part(Name(entry));
    }
    // The parts of a folder's path alike (none for the top).
    template <typename Part> void ForEachFolderPart(uint32_t folder, Part&& part) const
    {
        uint32_t chain[64];
        size_t depth = 0;
        std::vector<uint32_t> deeper;  // only for a path more than 64 folders deep
        for (uint32_t f = folder; m_folders[f].m_parent != UINT32_MAX; f = m_folders[f].m_parent) {
            if (depth < std::size(chain))
                chain[depth++] = f;
            else
                deeper.push_back(f);
        }
        for (size_t i = deeper.size(); i-- > 0;)
            part(Name(m_folders[deeper[i]]));
        for (size_t i = depth; i-- > 0;)
            part(Name(m_folders[chain[i]]));
    }
    std::u16string_view Name(const Entry& entry) const { return {m_text.data() + entry.m_nameAt, entry.m_nameLength}; }
    std::u16string_view Name(const Folder& folder) const
    {
        return {m_text.data() + folder.m_nameAt, folder.m_nameLength};
    }
    // The entry of file, or null.
    const Entry* Find(uint32_t file) const
    {
        return file < m_entryOf.size() && m_entryOf[file] != UINT32_MAX ? &m_entries[m_entryOf[file]] : nullptr;
    }
};

// files: ascending places. expectedFiles: the catalog's file records at the first read; a
// file that now holds another number of them has changed and is a problem.
CMemberPaths ReadMemberPaths(const CKeyCatalog& catalog, const std::vector<uint32_t>& files, uint64_t expectedFiles,
                             const std::atomic<bool>& cancel, CProgressCounters& progress);
