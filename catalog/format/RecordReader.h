#pragma once
// One record of a catalog (CatalogFormat.h's ReadRecord), as the catalog's streaming
// readers hand it on.

#include "Archive.h"
#include "CatalogFormat.h"
#include "FindData.h"
#include "StreamEntry.h"

// The fields of a record, its fixed fields decoded as the tree's loader decodes them; the
// access time, the reserved words and the short name are not kept.
class CRecordReader {
public:
    // names: false for a reader that only checks the records (the names are skipped).
    explicit CRecordReader(bool names = true) : m_bNames(names) {}

    // origin: where ar's data begins in the file, so that the entry's at counts from the
    // file's start.
    CStreamEntry Read(CArchive& ar, uint64_t origin = 0)
    {
        const uint64_t at = origin + ar.Position();
        WIN32_FIND_DATAW fields;
        // The short name is read past: no reader here shows it.
        const CNameLengths lengths = ReadRecord(ar, fields, m_bNames ? m_name : nullptr, nullptr);
        CStreamEntry entry;
        entry.at = at;
        entry.attributes = fields.dwFileAttributes;
        entry.creationTime = fields.ftCreationTime;
        entry.lastWriteTime = fields.ftLastWriteTime;
        entry.size = fields.FileSize();
        entry.name = std::u16string_view(m_name, lengths.m_long);
        return entry;
    }

private:
    bool m_bNames;
    char16_t m_name[MAX_FILE_NAME + 1];
};
