#pragma once
// Whether a catalog's part of the index may answer for it: the manifest has an entry for the
// catalog at its present path, the catalog file is still the file it was built from, and
// the part file is the one written (when its identity moved, its checksums are read in full).
//
// The catalog file is compared as the library's refresh just found it (CLibraryCatalog::
// m_looked), else as a stat finds it now; records, when read, only from a catalog opened and
// found by its descriptor to be that file, so a file replaced after the look is read from
// the file itself.

#include <cstdint>
#include <string>

class CCatalogRecords;
class CIndexPart;
struct CLibraryCatalog;
struct CManifestEntry;

// Whether entry is of catalog at its present path and the catalog file is, as looked at, the
// one its part was built from.
bool CatalogIsAsBuilt(const CManifestEntry* entry, const CLibraryCatalog& catalog);
// Opens entry's part into part when it is the one written (after CatalogIsAsBuilt); false
// otherwise (part left closed).
bool OpenWrittenPart(const std::string& indexFolder, const CManifestEntry& entry, int64_t catalogId, CIndexPart& part);

// Opens the part into part when it is fresh; false otherwise (part left closed). With
// records, the catalog is opened into it and the open file is the one compared, so that the
// records read later are those of the file the part was built from.
bool OpenFreshPart(const std::string& indexFolder, const CManifestEntry* entry, const CLibraryCatalog& catalog,
                   CIndexPart& part, CCatalogRecords* records = nullptr);
// Opens the catalog of a part opened without records into records, when the open file is
// still the one the part was built from; false otherwise (a file replaced since the part was
// opened, or one that cannot be opened).
bool OpenPartsCatalog(const CManifestEntry& entry, const CLibraryCatalog& catalog, CCatalogRecords& records);
