/*
 * Records a written catalog in the library together with the absolute path of the folder it
 * describes. AddSavedCatalogToLibrary opens the library, has AbsoluteTargetFolder normalise the
 * target and calls Add; a failure of Open or Add comes back as a message with m_bAdded false.
 */
#include "LibraryAdd.h"

#include "CatalogLibrary.h"
#include "NameCodec.h"
#include "SaveJob.h"

#include <unistd.h>

#include <cerrno>

#include <memory>
#include <vector>

namespace {
// "/a/./b/../c/" -> "/a/c": the folder as a person would write it. Lexical, as the save
// itself took the typed path; symbolic links stay as typed.
std::string CleanAbsolutePath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    // The bound includes path.size() so that the part after the last slash is handled as well; if
    // empty, it is skipped.
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(begin, end - begin);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += "/" + part;
    return clean.empty() ? "/" : clean;
}
}  // namespace

std::string AbsoluteTargetFolder(const std::string& target)
{
    if (!target.empty() && target[0] == '/')
        return CleanAbsolutePath(target);
    std::vector<char> buffer(4096);
    // ERANGE means the buffer is too small for the path, so it doubles and the call is repeated.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return RemoveTrailingSlash(target);  // the library then records the folder as given
        buffer.resize(buffer.size() * 2);
    }
    // In "/home/u", the target "x/../y" becomes "/home/u/y", and an empty target gives "/home/u".
    return CleanAbsolutePath(std::string(buffer.data()) + "/" + target);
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
