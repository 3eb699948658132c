/*
 * Finds catalogs listed twice by device and inode, so differing paths to one file still match.
 */
#include "KeyCatalog.h"

#include <sys/stat.h>

#include <map>
#include <utility>

std::vector<int32_t> SameCatalogs(const std::vector<CKeyCatalog>& catalogs)
{
    std::vector<int32_t> sameAs(catalogs.size(), -1);
    std::map<std::pair<dev_t, ino_t>, int32_t> seen;
    for (size_t i = 0; i < catalogs.size(); ++i) {
        struct stat st {};
        if (::stat(catalogs[i].m_strPath.c_str(), &st) != 0)
            continue;
        // emplace keeps the first index, so a third listing also points there.
        const auto [it, fresh] = seen.emplace(std::pair(st.st_dev, st.st_ino), int32_t(i));
        if (!fresh)
            sameAs[i] = it->second;
    }
    return sameAs;
}
