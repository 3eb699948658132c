#include "CatalogStore.h"

#include "Archive.h"
#include "FolderInfo.h"

void StoreCatalog(CArchive& ar, const CCatalogHeader& header, CFolderInfo& root)
{
    WriteCatalogHeader(ar, header);
    root.Serialize(ar);
}
