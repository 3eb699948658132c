#pragma once
// A path inside a streamed catalog, for the readers of a part of it without a tree (qdx's
// find, files, folders and du, the copies of a folder).

#include "CaseFold.h"
#include "CatalogStream.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// What a path scope hands on.
class IScopedEvents : public CCatalogEvents {
public:
    // A folder above the start folder, on the way down to it (the top folder first).
    virtual void EnterAbove(std::u16string_view name) = 0;
    virtual void LeaveAbove() = 0;
};

// The part of a streamed catalog below a path, by ResolvePath's rules: each component
// names the first subfolder in list order that equals it without case, else - only in last
// place - a file of the folder reached, which stands for that folder. Records outside are
// read past without a look; the folders above the start only lend their names to paths.
class CPathScope final : public CCatalogEvents {
public:
    CPathScope(std::u16string_view path, IScopedEvents& inner) : m_inner(inner)
    {
        for (size_t pos = 0; pos < path.size();) {
            if (path[pos] == u'\\') {
                ++pos;
                continue;
            }
            const size_t end = std::min(path.find(u'\\', pos), path.size());
            m_components.emplace_back(path.substr(pos, end - pos));
            pos = end;
        }
        m_taken.assign(m_components.size() + 1, false);
    }

    // The path without its last component: for the second read when it named a file.
    std::u16string FolderPath() const
    {
        std::u16string path;
        for (size_t i = 0; i + 1 < m_components.size(); ++i) {
            path += u'\\';
            path += m_components[i];
        }
        return path;
    }

    bool Found() const { return m_bFound; }
    bool NamesAFile() const { return m_bFile; }

    void EnterFolder(const CStreamEntry& entry, int64_t storedFolders, int64_t storedFiles) override
    {
        const size_t level = m_depth++;
        if (m_bInside) {
            m_inner.EnterFolder(entry, storedFolders, storedFiles);
            return;
        }
        if (level > 0) {
            if (m_chain != level || level > m_components.size() || m_taken[level - 1] ||
                !EqualsNoCase(entry.name, m_components[level - 1]))
                return;
            m_taken[level - 1] = true;
        }
        m_chain = level + 1;
        m_taken[level] = false;
        if (level == m_components.size()) {
            m_bInside = true;
            m_nStart = level;
            m_inner.EnterFolder(entry, storedFolders, storedFiles);
        } else {
            m_inner.EnterAbove(entry.name);
        }
    }

    void File(const CStreamEntry& entry) override
    {
        if (m_bInside) {
            m_inner.File(entry);
            return;
        }
        const size_t level = m_depth - 1;
        if (m_chain == m_depth && level + 1 == m_components.size() && !m_taken[level] &&
            EqualsNoCase(entry.name, m_components.back()))
            m_bFile = true;
    }

    void LeaveFolder() override
    {
        const size_t level = --m_depth;
        if (m_bInside) {
            m_inner.LeaveFolder();
            if (level == m_nStart) {
                m_bInside = false;
                m_bFound = true;
                m_chain = level;
            }
            return;
        }
        if (m_chain > level) {
            m_chain = level;
            m_inner.LeaveAbove();
        }
    }

private:
    IScopedEvents& m_inner;
    std::vector<std::u16string> m_components;
    std::vector<bool> m_taken;  // per level of the chain: a subfolder already took the name
    size_t m_depth = 0;         // folders open
    size_t m_chain = 0;         // how many of the open folders are the path's, from the top
    size_t m_nStart = 0;
    bool m_bInside = false;
    bool m_bFound = false;
    bool m_bFile = false;
};
