#include "LibraryAdd.h"

#include "CatalogLibrary.h"
#include "NameCodec.h"
#include "SaveJob.h"

#include <unistd.h>

#include <cerrno>

#include <memory>
#include <vector>

std::string AbsoluteTargetFolder(const std::string& target)
{
    const std::string path = RemoveTrailingSlash(target);
    if (!path.empty() && path[0] == '/')
        return path;
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return path;  // the library then records the folder as given
        buffer.resize(buffer.size() * 2);
    }
    std::string folder = buffer.data();
    if (path.empty() || path == ".")
        return folder;
    return (folder == "/" ? "" : folder) + "/" + path;
}

CLibraryAddResult AddSavedCatalogToLibrary(const CLibraryAddRequest& request)
{
    CLibraryAddResult result;
    const std::string folder =
        request.m_strLibraryFolder.empty() ? CCatalogLibrary::DefaultFolder() : request.m_strLibraryFolder;
    std::u16string error;
    std::unique_ptr<CCatalogLibrary> library = CCatalogLibrary::Open(folder, error);
    if (!library) {
        result.m_strMessage = EncodeNativeName(error);
        return result;
    }
    CLibraryAddOptions options;
    options.label = request.m_label;
    options.savedFolder = AbsoluteTargetFolder(request.m_strTarget);
    options.savedTime = request.m_savedTime;
    const std::optional<CLibraryCatalog> entry = library->Add(request.m_strCatalog, options, error);
    if (!entry) {
        result.m_strMessage = EncodeNativeName(error);
        return result;
    }
    result.m_bAdded = true;
    result.m_strLabel = entry->m_strLabel;
    return result;
}
