#include "LibrarySearch.h"

#include "CatalogLibrary.h"

CLibrarySearchOutcome SearchLibrary(const std::vector<CLibraryCatalog>&, const CLibrarySearchRequest&,
                                    const LibraryHitSink&, const std::atomic<bool>&, CProgressCounters&)
{
    return {};
}
