#pragma once
// One directory entry that is a file; also the first part of every folder record.

#include "FindData.h"

class CArchive;

class CFileInfo {
public:
    CFileInfo() = default;  // blank: every field zero, both names empty

    // Stores or loads the file record of m_findData, by the archive's direction.
    // Loading puts the names into ar.m_pArena, which must be set.
    void Serialize(CArchive& ar);

    uint64_t GetSize() const { return m_findData.FileSize(); }

    // A stored record's fixed fields (attributes, three times, size, two reserved words; a
    // time or the size high half first), written and read in one step (CArchive::WriteBytes,
    // ReadBytes): fd's fields encoded at p, and decoded into fd (the names left as they are).
    static constexpr size_t FIXED_FIELD_BYTES = 11 * 4;
    static void EncodeFixedFields(const WIN32_FIND_DATAW& fd, uint8_t* p);
    static void DecodeFixedFields(const uint8_t* p, WIN32_FIND_DATAW& fd);

    WIN32_FIND_DATAW m_findData;
};

static_assert(sizeof(CFileInfo) == 52, "a file record is kept small: millions of them are held");
