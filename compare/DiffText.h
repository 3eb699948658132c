#pragma once
// The texts of a difference: the columns of its table line (qdx's --format tsv and the
// viewer's export of a difference list) and a folder's change of byte total.
//
// Columns: kind (+ - ~ > !), path, old size, new size, old time, new time, old path. Sizes
// are bytes (a folder's: the bytes of all files below it), times the write time in local
// time as the views show it (FormatFileDate); a side the entry lacks leaves its columns
// empty. The old path is a moved file's earlier place, empty for every other kind.

#include "DiffEntry.h"

#include <array>
#include <string>

inline constexpr size_t DIFF_PATH_COLUMN = 1;
inline constexpr size_t DIFF_OLD_PATH_COLUMN = 6;
using CDiffColumns = std::array<std::u16string, 7>;

CDiffColumns DiffColumns(const CDiffEntry& entry);

// The columns joined by tabs (no line end).
std::u16string DiffTableLine(const CDiffEntry& entry);

// New total minus old total with its sign ("+1200", "-300", "0"), an absent side as 0.
std::u16string TotalChangeText(const CDiffEntry& entry);
