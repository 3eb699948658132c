#pragma once
// Whether the disk a listed catalog was saved from is plugged in now: the mount point of the
// file system with the catalog's volume UUID. By the UUID alone, since two disks may share a
// label. What `qdx library list` and the library window show as 接続中.

#include "CatalogLibrary.h"
#include "VolumeFacts.h"

#include <optional>
#include <string>

// Where the entry's disk is mounted now; nothing when it is not, or the entry knows no UUID.
std::optional<std::string> ConnectedMount(const CLibraryCatalog& entry, const CSystemPaths& paths = {});
