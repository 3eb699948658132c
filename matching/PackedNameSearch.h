#pragma once
// Testing a folder's file names where they lie packed one after another (see
// CFolderInfo::PackedFileNames), without reading the file records: on a loaded catalog
// the names are a third of the tree's memory, so a search that reads only them reads a
// third as much. A "*text*" pattern is found by scanning the whole run at once.

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

class CNameFolder;
class CNamePattern;

// Appends, in list order, the index of every block in blocks whose long name matches
// pattern. Polls cancel now and then; false when it was seen set (the hits found so far
// stay).
bool FindPackedMatches(std::u16string_view blocks, const CNamePattern& pattern, const std::atomic<bool>& cancel,
                       std::vector<uint32_t>& hits);

// The blocks with each long name folded, into out (replaced), so that block i of out holds
// the folded name of block i of blocks. Mostly each unit folds on its own: then out is
// blocks with every unit folded, lengths too, and sameLayout is set (the names are where
// blocks has them, the lengths must be read from blocks; out may be longer than blocks, the
// rest unused). Otherwise out is blocks of its own, without short names.
void FoldPackedNames(std::u16string_view blocks, const CNameFolder& folder, std::u16string& out, bool& sameLayout);
