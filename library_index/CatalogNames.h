#pragma once
// A catalog's names in the search's order, read from its file in one pass: each folder,
// then its files in list order, then each subfolder with everything below it (depth first,
// pre-order), the order in which SearchFolder reports hits. The file lists a folder's files
// after its subfolders, so the whole catalog is read before the order is known.

#include "CatalogStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CProgressCounters;

// The catalog's folders as the file gives their heads, in pre-order: the search's order of
// folders. A folder's number is its place in that order.
struct CIndexFolder {
    uint64_t m_name = 0;  // in CCatalogNames' names
    uint32_t m_length = 0;
    uint64_t m_size = 0;
    uint64_t m_at = 0;         // where its record begins in the catalog file
    uint32_t m_parent = 0;     // its folder number (the top: 0)
    uint32_t m_fileBegin = 0;  // its files' numbers
    uint32_t m_fileEnd = 0;
    uint32_t m_attributes = 0;  // as stored, for the search's filter
    uint64_t m_writeTime = 0;   // FILETIME value
};

struct CNameFile {
    uint64_t m_name = 0;
    uint32_t m_length = 0;
    uint32_t m_attributes = 0;
    uint64_t m_size = 0;
    uint64_t m_at = 0;
    uint64_t m_writeTime = 0;
};

class CNameGather;

class CCatalogNames {
public:
    CCatalogNames();
    ~CCatalogNames();
    CCatalogNames(const CCatalogNames&) = delete;
    CCatalogNames& operator=(const CCatalogNames&) = delete;

    // Reads path. cancel is polled every few thousand records (the outcome is then
    // LoadStatus::cancelled); progress (optional) gets m_loadedFiles bumped per record.
    CStreamOutcome Read(const std::string& path, const std::atomic<bool>& cancel, CProgressCounters* progress);

    // The entries: each folder in turn, then its files, are the entries in the search's order.
    size_t Size() const { return m_folders.size() + m_files.size(); }
    const std::vector<CIndexFolder>& Folders() const { return m_folders; }
    const std::vector<CNameFile>& Files() const { return m_files; }
    std::u16string_view NameAt(uint64_t offset, uint32_t length) const
    {
        return std::u16string_view(m_names).substr(offset, length);
    }

    // The path the one-catalog search shows for folder f: "\\" for the top folder, else its
    // folders' names, each with a "\\" after it.
    std::u16string FolderPath(uint32_t f) const;

private:
    std::vector<CIndexFolder> m_folders;
    std::vector<CNameFile> m_files;
    std::u16string m_names;
    std::unique_ptr<CNameGather> m_pGather;  // kept for the next Read
};
