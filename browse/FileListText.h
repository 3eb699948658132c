#pragma once
// The size and date texts of the file list and search result views, also used
// by `qdx ls`.

#include "FindData.h"

#include <cstdint>
#include <string>

// floor(bytes / 1000) + 1, with "," between groups of three, then "k": 0 -> "1k",
// 1,000 -> "2k", 1,234,567 -> "1,235k".
std::u16string FormatSizeKB(uint64_t bytes);

// The UTC file time as local time, "%d/%02d/%02d %02d:%02d" (for example
// "2024/03/05 09:07"). The offset is the one in force at that date (the C library's
// localtime with the process's TZ), so a summer time does not shift in winter. Empty when
// the time cannot be converted.
std::u16string FormatFileDate(const FILETIME& time);
