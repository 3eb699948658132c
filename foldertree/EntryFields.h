#pragma once
// The fields of an entry's record, from what the system says of the entry: the building
// side of a scan, apart from the reading of folders (FolderEntries.h).

#include "FindData.h"

#include <string_view>

#include <sys/stat.h>

class CFolderInfo;

// An entry's attributes, times and size, as its statx gives them; name decides whether
// it is hidden.
void SetFields(WIN32_FIND_DATAW& fd, std::string_view name, const struct statx& sx);

// Gives a folder's record the byte total of everything below it as its size, once that
// total is complete.
void FinishFolder(CFolderInfo& folder);
