/*
 * Looks up where a catalog's disk is mounted, with no search when its UUID is empty.
 */
#include "ConnectedDisk.h"

std::optional<std::string> ConnectedMount(const CLibraryCatalog& entry, const CSystemPaths& paths)
{
    if (entry.m_strVolumeUuid.empty())
        return std::nullopt;
    return FindMountedVolume(entry.m_strVolumeUuid, {}, paths);
}
