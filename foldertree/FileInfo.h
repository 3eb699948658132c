#pragma once
// One directory entry that is a file; also the first part of every folder record.

#include "FindData.h"

class CArchive;

class CFileInfo {
public:
    CFileInfo() = default;  // blank: every field zero, both names empty

    // Stores or loads the file record of m_findData, by the archive's direction (the
    // record's grammar is the catalog format's: CatalogFormat.h). Loading puts the names
    // into ar.m_pArena, which must be set.
    void Serialize(CArchive& ar);

    uint64_t GetSize() const { return m_findData.FileSize(); }

    WIN32_FIND_DATAW m_findData;
};

static_assert(sizeof(CFileInfo) == 52, "a file record is kept small: millions of them are held");
