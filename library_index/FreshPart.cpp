#include "FreshPart.h"

#include "CatalogLibrary.h"
#include "IndexManifest.h"
#include "IndexPart.h"

bool OpenFreshPart(const std::string& indexFolder, const CManifestEntry* entry, const CLibraryCatalog& catalog,
                   CIndexPart& part)
{
    if (!entry || entry->m_strCatalogPath != catalog.m_strPath)
        return false;
    CFileIdentity now;
    if (!IdentityOfPath(catalog.m_strPath, now) || now != entry->m_catalog)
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
