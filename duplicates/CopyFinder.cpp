#include "CopyFinder.h"

std::u16string CCopiesResult::FilePath(const File& file) const
{
    std::u16string path = m_folders[file.m_folder].m_strPath;
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    path += FileName(file);
    return path;
}

CCopiesResult FindCopies(const std::vector<CKeyCatalog>&, const CCopiesQuestion&, const std::atomic<bool>&,
                         CProgressCounters&)
{
    return {};
}
