/*
 * Stores a catalog front to back through one archive: the call order is the file's layout.
 */
#include "CatalogStore.h"

#include "Archive.h"
#include "ExtensionBlock.h"
#include "FolderInfo.h"

void StoreCatalog(CArchive& ar, const CCatalogHeader& header, CFolderInfo& root, const CCatalogExtras* extras)
{
    WriteCatalogHeader(ar, header);
    root.Serialize(ar);
    if (extras)
        WriteExtensionBlock(ar, *extras);
}
