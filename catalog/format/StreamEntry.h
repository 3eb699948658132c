#pragma once
// The fields of one record of a catalog, as the streaming readers hand them on.

#include "FindData.h"

#include <cstdint>
#include <string_view>

// One record's own fields; name is valid during the callback only.
struct CStreamEntry {
    std::u16string_view name;
    uint64_t size = 0;
    uint32_t attributes = 0;  // as stored
    FILETIME creationTime;
    FILETIME lastWriteTime;
    uint64_t at = 0;  // where its record begins in the file
};
