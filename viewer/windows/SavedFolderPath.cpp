#include "SavedFolderPath.h"

#include "CatalogLibrary.h"
#include "NameCodec.h"
#include "PathNavigation.h"

#include <sys/stat.h>

std::string LibrarySavedFolder(const std::string& catalogPath, const std::string& libraryFolder)
{
    // Opening a library creates it; a jump must leave a user without one as they are.
    struct stat st;
    if (::stat(CCatalogLibrary::DatabasePath(libraryFolder).c_str(), &st) != 0)
        return {};
    std::u16string error;
    const std::unique_ptr<CCatalogLibrary> library = CCatalogLibrary::Open(libraryFolder, error);
    if (!library)
        return {};
    const std::optional<CLibraryCatalog> entry = library->FindByPath(catalogPath, error);
    return entry ? entry->m_strSavedFolder : std::string();
}

std::optional<std::u16string> PathInsideSavedFolder(std::u16string_view typed, const std::string& savedFolder)
{
    if (savedFolder.empty() || savedFolder.front() != '/' || typed.empty() || typed.front() != u'/')
        return std::nullopt;
    std::u16string folder = DecodeNativeName(savedFolder);
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    if (folder == u"/")
        return PathFromPathBar(typed);  // the whole disk was saved: every absolute path is inside
    if (typed.substr(0, folder.size()) != folder)
        return std::nullopt;
    const std::u16string_view rest = typed.substr(folder.size());
    if (!rest.empty() && rest.front() != u'/')
        return std::nullopt;  // "/usr/shared" is not inside "/usr/share"
    return rest.empty() ? std::u16string(u"\\") : PathFromPathBar(rest);
}
