#pragma once
// A whole tree stored as a catalog in one go: the header, then the root's folder record
// (CFolderInfo::Serialize). A save writes the same bytes while it scans (CatalogWriter.h).

#include "CatalogFormat.h"

class CArchive;
class CFolderInfo;

// Writes the header and the whole tree; the caller flushes the archive.
void StoreCatalog(CArchive& ar, const CCatalogHeader& header, CFolderInfo& root);

// Opening a catalog file by its path is LoadCatalog (CatalogReader.h): the one way from a
// path to a tree or a clear error.
