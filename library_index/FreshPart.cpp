#include "FreshPart.h"

#include "CatalogLibrary.h"
#include "CatalogRecords.h"
#include "IndexManifest.h"
#include "IndexPart.h"

bool OpenFreshPart(const std::string& indexFolder, const CManifestEntry* entry, const CLibraryCatalog& catalog,
                   CIndexPart& part, CCatalogRecords* records)
{
    if (!entry || entry->m_strCatalogPath != catalog.m_strPath)
        return false;
    CFileIdentity now;
    const bool known = records ? records->Open(catalog.m_strPath) && IdentityOfDescriptor(records->Descriptor(), now)
                               : IdentityOfPath(catalog.m_strPath, now);
    if (!known || now != entry->m_catalog)
        return false;
    if (!part.Open(indexFolder + "/" + entry->m_strPartName, catalog.m_id))
        return false;
    CFileIdentity partNow;
    const bool same = IdentityOfDescriptor(part.Descriptor(), partNow) && partNow == entry->m_part;
    if (part.Signature() != entry->m_signature || (!same && !part.VerifyBody())) {
        part.Close();
        return false;
    }
    return true;
}

bool OpenPartsCatalog(const CManifestEntry& entry, const CLibraryCatalog& catalog, CCatalogRecords& records)
{
    CFileIdentity now;
    return records.Open(catalog.m_strPath) && IdentityOfDescriptor(records.Descriptor(), now) && now == entry.m_catalog;
}
