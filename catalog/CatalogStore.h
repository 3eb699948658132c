#pragma once
// A whole tree stored as a catalog in one go: the header, then the root's folder record
// (CFolderInfo::Serialize), then the extension block when there are extras. A save writes
// the same bytes while it scans (CatalogWriter.h).

#include "CatalogFormat.h"

class CArchive;
class CFolderInfo;
struct CCatalogExtras;

// Writes the header and the whole tree, then the extras' block (none: the bare format,
// nothing after the tree); the caller flushes the archive.
void StoreCatalog(CArchive& ar, const CCatalogHeader& header, CFolderInfo& root,
                  const CCatalogExtras* extras = nullptr);

// Opening a catalog file by its path is LoadCatalog (CatalogReader.h): the one way from a
// path to a tree or a clear error.
