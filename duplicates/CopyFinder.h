#pragma once
// The copies of one catalog's files on the other catalogs (qdx copies, the viewer's
// コピーを調べる): for each file under a folder of the subject, which other catalogs hold
// the same content by the rules of DuplicateRules.h - and so what is lost with this disk.
//
// A file of the subject matches a file elsewhere when the pair passes the rules (under the
// usual ones: certain when both are hashed and their hashes agree, probable by name, size
// and time when either is not hashed; a hashed pair that differs never matches). Its copies
// are the other catalogs holding at least one match, each once, with the best kind of its
// matches. A catalog that is the subject's own file under another name or label is not
// "other". Files below m_minSize are left out, as by the duplicates.

#include "DuplicateRules.h"
#include "KeyCatalog.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CProgressCounters;

struct CCopiesQuestion {
    uint32_t m_subject = 0;  // index into the catalogs: the one asked about; the others are elsewhere
    // A folder inside the subject by the path bar's rules ("\Photos\2019"; each component
    // the first subfolder equal to it without case, or in last place a file of the folder
    // reached); empty: the whole catalog.
    std::u16string m_strPath;
    CMatchSettings m_match;
};

class CCopiesResult {
public:
    struct Holder {
        uint32_t m_catalog = 0;  // index into the catalogs asked
        MatchKind m_kind = MatchKind::certain;
    };
    struct File {
        uint32_t m_folder = 0;  // into m_folders
        uint64_t m_nameAt = 0;  // into m_text
        uint32_t m_nameLength = 0;
        bool m_bHashed = false;
        uint64_t m_size = 0;
        uint64_t m_writeTime = 0;    // FILETIME's value
        uint32_t m_firstHolder = 0;  // into m_holders: the catalogs holding a copy, in the order asked
        uint32_t m_holderCount = 0;  // its number of copies elsewhere
    };
    // A folder under the path (the path's own folder first), in list order: a folder, its own
    // files (m_files[m_firstFile ..], in their stored order), then its subfolders likewise.
    struct Folder {
        std::u16string m_strPath;  // as the one-catalog find prints a folder: "\Photos\2019\"; "\" for the top
        int32_t m_parent = -1;     // into m_folders; -1 for the first
        uint32_t m_firstFile = 0;
        uint32_t m_fileCount = 0;  // its own
        // Its whole subtree's files (those not left out by size):
        uint64_t m_nFiles = 0;
        uint64_t m_nBytes = 0;
        uint64_t m_nBytesElsewhere = 0;  // of the files with at least one copy
        // The catalogs holding the most of those bytes, most first (at most three).
        std::vector<std::pair<uint32_t, uint64_t>> m_top;
    };

    bool m_bFound = false;       // the path was found in the subject (always for an empty path)
    bool m_bNamesAFile = false;  // it named a file: m_files holds that file alone
    bool m_bCancelled = false;
    CCatalogTaken m_taken;  // a problem with the subject itself leaves everything else empty
    std::vector<Folder> m_folders;
    std::vector<File> m_files;
    std::vector<Holder> m_holders;
    std::u16string m_text;

    std::u16string_view FileName(const File& file) const { return {m_text.data() + file.m_nameAt, file.m_nameLength}; }
    // "\Photos\2019\a.jpg"
    std::u16string FilePath(const File& file) const;
};

// progress: m_loadedFiles counts the file records read.
CCopiesResult FindCopies(const std::vector<CKeyCatalog>& catalogs, const CCopiesQuestion& question,
                         const std::atomic<bool>& cancel, CProgressCounters& progress);
