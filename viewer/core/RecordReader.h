#pragma once
// One record of a structure file (the fields CFileInfo::Serialize writes), read by the
// catalog's streaming readers.

#include "Archive.h"
#include "FileInfo.h"
#include "FindData.h"
#include "StreamEntry.h"

// The fields of CFileInfo::Serialize, its fixed fields decoded as it decodes them; the access
// time, the reserved words and the short name are not kept.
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
        CFileInfo::DecodeFixedFields(ar.ReadBytes(CFileInfo::FIXED_FIELD_BYTES), fields);
        CStreamEntry entry;
        entry.at = at;
        entry.attributes = fields.dwFileAttributes;
        entry.creationTime = fields.ftCreationTime;
        entry.lastWriteTime = fields.ftLastWriteTime;
        entry.size = fields.FileSize();
        size_t length = 0;
        if (m_bNames)
            length = ar.ReadLine(m_name, MAX_FILE_NAME);
        else
            ar.SkipLine(MAX_FILE_NAME);
        ar.SkipLine(MAX_ALTERNATE_NAME);  // the short name, which no reader here shows
        entry.name = std::u16string_view(m_name, length);
        return entry;
    }

private:
    bool m_bNames;
    char16_t m_name[MAX_FILE_NAME + 1];
};
