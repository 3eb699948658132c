#pragma once
// A catalog that a question about duplicates or copies is asked over, and what went wrong
// with one: a file that is missing or damaged is named, and the answer for the others is
// still given.

#include <cstdint>
#include <string>
#include <vector>

struct CKeyCatalog {
    std::string m_strPath;      // the catalog file, as file-system bytes
    std::u16string m_strLabel;  // how members and copies on it are named
};

struct CKeyProblem {
    uint32_t m_catalog = 0;  // index into the catalogs asked
    std::u16string m_strMessage;
};

// What the catalogs asked were found to be: the same catalog file listed twice (by the same
// path, another path to it or under another label) is one catalog, never a copy of itself.
struct CCatalogTaken {
    // For each catalog asked: the index of the earlier one it is the same file as, or -1.
    std::vector<int32_t> m_sameAs;
    std::vector<CKeyProblem> m_problems;  // in the order of the catalogs
    // Catalogs read whose extension block is damaged or newer: their files count as not
    // hashed (the block's warning as the viewer gives it).
    std::vector<CKeyProblem> m_warnings;
};

// The same catalog file named twice: for each catalog the index of the earlier one it is,
// or -1 (by the identity of the file each path names; a path that cannot be stated is its
// own).
std::vector<int32_t> SameCatalogs(const std::vector<CKeyCatalog>& catalogs);
