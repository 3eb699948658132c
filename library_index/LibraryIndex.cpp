#include "LibraryIndex.h"

#include "CatalogLibrary.h"
#include "LibrarySearch.h"

std::string IndexFolder(const std::string& libraryFolder) { return libraryFolder + "/index"; }

CIndexUpdateOutcome UpdateLibraryIndex(const std::string&, const std::vector<CLibraryCatalog>&, bool,
                                       const std::atomic<bool>&, CProgressCounters&)
{
    return {};
}

bool IsLibraryIndexFresh(const std::string&, const std::vector<CLibraryCatalog>& catalogs) { return catalogs.empty(); }
