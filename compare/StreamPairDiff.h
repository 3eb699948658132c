#pragma once
// Comparing two catalog files by reading both at once without a tree: the old one in one
// pass on a thread of its own, which hands over its folders (path, own fields, byte
// total, files) as it leaves them, and the new one in one pass on the calling thread,
// whose folders are each set against the old one's next. Two saves of one disk list their
// folders in the same order, so they pair up front to front and memory stays flat;
// folders out of step wait in a table by path for their partner (all of them, in the
// worst case of two orders that differ throughout).
//
// The lines are those of DiffTreeWithCatalog for the same files and options.

#include "CatalogDiff.h"

#include <string>

// A damaged or unreadable catalog ends the comparison with its reader's report; when both
// are, the old one's.
CDiffResult DiffCatalogs(const std::string& oldPath, const std::string& newPath, const CDiffOptions& options);
