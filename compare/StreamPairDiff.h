#pragma once
// Comparing two catalog files by reading both at once, each in one pass on a thread of its
// own, without a tree: each side hands over its folders (path, own fields, byte total,
// files) as it leaves them, and the comparing thread pairs folders of the same path. Two
// saves of one disk list their folders in the same order, so a folder seldom waits for
// its partner and memory stays flat; folders whose partner has not come yet wait in a
// table by path (all of them, in the worst case of two orders that differ throughout).
//
// The lines are those of DiffTreeWithCatalog for the same files and options.

#include "CatalogDiff.h"

#include <string>

// A damaged or unreadable catalog ends the comparison with its reader's report; when both
// are, the old one's.
CDiffResult DiffCatalogs(const std::string& oldPath, const std::string& newPath, const CDiffOptions& options);
