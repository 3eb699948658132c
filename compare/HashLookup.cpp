/*
 * Maps a file record's ordinal to its hash through slots built once from the states, and numbers a
 * tree's files the same way by walking its folders in post-order.
 */
#include "HashLookup.h"

#include "FolderInfo.h"

#include <algorithm>
#include <utility>

CHashLookup::CHashLookup(const CContentHashes& hashes) : m_pHashes(&hashes)
{
    m_slots.reserve(hashes.m_states.size());
    uint64_t next = 0;
    for (const HashState state : hashes.m_states) {
        // Only hashed states use up a hash: hashed, not hashed, hashed give slots 0, NO_HASH, 1.
        // The bound keeps a short hash array from being overrun.
        const bool has = state == HashState::hashed && next < hashes.m_hashes.size();
        m_slots.push_back(has ? next++ : NO_HASH);
    }
}

const CContentHashes::Hash* CHashLookup::At(uint64_t ordinal) const
{
    if (ordinal >= m_slots.size() || m_slots[ordinal] == NO_HASH)
        return nullptr;
    return &m_pHashes->m_hashes[m_slots[ordinal]];
}

bool HashesDiffer(const CHashLookup& a, uint64_t ordinalA, const CHashLookup& b, uint64_t ordinalB)
{
    const CContentHashes::Hash* ha = a.At(ordinalA);
    const CContentHashes::Hash* hb = b.At(ordinalB);
    return ha && hb && *ha != *hb;
}

CTreeFileOrdinals::CTreeFileOrdinals(const CFolderInfo& root)
{
    // Post-order without recursion: a folder is numbered once all its subfolders are.
    std::vector<std::pair<const CFolderInfo*, size_t>> stack{{&root, 0}};
    uint64_t next = 0;
    while (!stack.empty()) {
        auto& [folder, child] = stack.back();
        if (child < folder->m_subFolders.size()) {
            const CFolderInfo* sub = folder->m_subFolders[child++].get();
            // May reallocate the stack and leave folder and child dangling, so child is advanced
            // before this.
            stack.emplace_back(sub, 0);
            continue;
        }
        // A root with 2 files and one subfolder with 3: the subfolder starts at 0, the root at 3.
        m_first.emplace_back(folder, next);
        next += folder->m_files.size();
        stack.pop_back();
    }
    std::sort(m_first.begin(), m_first.end());
}

uint64_t CTreeFileOrdinals::First(const CFolderInfo& folder) const
{
    const auto it =
        std::lower_bound(m_first.begin(), m_first.end(), std::pair<const CFolderInfo*, uint64_t>(&folder, 0));
    return it != m_first.end() && it->first == &folder ? it->second : 0;
}
