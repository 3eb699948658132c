#include "DuplicateFinder.h"

std::u16string CDuplicateResult::MemberPath(size_t member) const
{
    const Member& m = m_members[member];
    const Folder& f = m_folders[m.m_folder];
    std::u16string path(m_text, f.m_at, f.m_length);
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    path.append(m_text, m.m_nameAt, m.m_nameLength);
    return path;
}

std::u16string_view CDuplicateResult::MemberName(size_t member) const
{
    const Member& m = m_members[member];
    return {m_text.data() + m.m_nameAt, m.m_nameLength};
}

CDuplicateResult FindDuplicates(const std::vector<CKeyCatalog>&, const CDuplicateOptions&, const std::atomic<bool>&,
                                CProgressCounters&)
{
    return {};
}
