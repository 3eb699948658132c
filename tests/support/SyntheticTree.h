#pragma once
// Generated trees for tests and benchmarks: in memory, as a catalog, or on disk.
// The shape is fixed by the arguments, so runs are comparable.

#include "CatalogFormat.h"

#include <cstdint>
#include <memory>
#include <string>

class CFolderInfo;

// numbered: "file_000123.dat", one in eight with Japanese letters. varied: names as people
// give them (words, dates, counters, extensions), a quarter in Japanese, the median 23
// characters long, for measuring a name index on text like a real disk's.
enum class NameStyle { numbered, varied };

struct CTreeShape {
    int64_t m_entries = 100000;  // folders and files together, about
    int m_filesPerFolder = 20;   // files in each folder
    int m_subFoldersPerFolder = 6;
    unsigned m_seed = 1;
    NameStyle m_names = NameStyle::numbered;
};

// A tree whose counts and totals are those a scan would give (names by shape.m_names;
// sizes and times vary).
std::unique_ptr<CFolderInfo> MakeSyntheticTree(const CTreeShape& shape);

// The header a save would write for a scanned tree: its folders and files.
CCatalogHeader HeaderFor(const CFolderInfo& root);

// Writes MakeSyntheticTree(shape) as a catalog; returns the entries written.
int64_t WriteSyntheticCatalog(const std::string& path, const CTreeShape& shape);
// Writes a tree with the counts of MakeSyntheticTree's (one edited after it was made, say).
int64_t WriteSyntheticTree(const std::string& path, const CFolderInfo& root);

// Creates the same shape as real folders and empty-but-sized files below path (which must
// not exist yet). Returns the entries made.
int64_t MakeSyntheticFolder(const std::string& path, const CTreeShape& shape);
