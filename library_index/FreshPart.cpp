/*
 * Decides whether an index part can be used, in two stages: the catalog file must match the
 * identity in the manifest entry, then the part file must be the one recorded there. The catalog
 * comes first, so a changed one costs no opening of the part.
 */
#include "FreshPart.h"

#include "CatalogLibrary.h"
#include "CatalogRecords.h"
#include "IndexManifest.h"
#include "IndexPart.h"

bool CatalogIsAsBuilt(const CManifestEntry* entry, const CLibraryCatalog& catalog)
{
    if (!entry || entry->m_strCatalogPath != catalog.m_strPath)
        return false;
    if (catalog.m_looked)
        return *catalog.m_looked == entry->m_catalog;
    CFileIdentity now;
    return IdentityOfPath(catalog.m_strPath, now) && now == entry->m_catalog;
}

bool OpenWrittenPart(const std::string& indexFolder, const CManifestEntry& entry, int64_t catalogId, CIndexPart& part)
{
    if (!part.Open(indexFolder + "/" + entry.m_strPartName, catalogId))
        return false;
    CFileIdentity partNow;
    const bool same = IdentityOfDescriptor(part.Descriptor(), partNow) && partNow == entry.m_part;
    // The signature must match in every case. The body is verified only when the identity differs,
    // as after copying the part file, which gives it a new inode.
    if (part.Signature() != entry.m_signature || (!same && !part.VerifyBody())) {
        part.Close();
        return false;
    }
    return true;
}

bool OpenFreshPart(const std::string& indexFolder, const CManifestEntry* entry, const CLibraryCatalog& catalog,
                   CIndexPart& part, CCatalogRecords* records)
{
    if (!records) {
        if (!CatalogIsAsBuilt(entry, catalog))
            return false;
    } else {
        CFileIdentity now;
        if (!entry || entry->m_strCatalogPath != catalog.m_strPath || !records->Open(catalog.m_strPath) ||
            !IdentityOfDescriptor(records->Descriptor(), now) || now != entry->m_catalog)
            return false;
    }
    // Both branches have returned on a null entry. If only the part fails here, records stays
    // open.
    return OpenWrittenPart(indexFolder, *entry, catalog.m_id, part);
}

bool OpenPartsCatalog(const CManifestEntry& entry, const CLibraryCatalog& catalog, CCatalogRecords& records)
{
    CFileIdentity now;
    return records.Open(catalog.m_strPath) && IdentityOfDescriptor(records.Descriptor(), now) && now == entry.m_catalog;
}
