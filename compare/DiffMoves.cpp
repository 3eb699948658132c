/*
 * Finds moves by hashing: the removed files go into a table by key, the added files look
 * themselves up in it, and a last pass closes the gaps. No entry is erased before that pass, so
 * the indices in the table stay valid.
 */
#include "DiffMoves.h"

#include <deque>
#include <string_view>
#include <unordered_map>

namespace {
std::u16string_view NameOf(std::u16string_view path)
{
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Name, size and write time as one key.
std::u16string KeyOf(const CDiffEntry& entry, const CDiffRecord& record)
{
    // The size and time always fill the last eight units, low unit first, so different names
    // cannot give equal keys. A size of 0x12345 becomes 0x2345, 0x0001, 0, 0.
    std::u16string key(NameOf(entry.path));
    key += u'\0';
    for (uint64_t v : {record.size, record.writeTime.Value()})
        for (int i = 0; i < 4; ++i)
            key += char16_t(v >> (16 * i));
    return key;
}
}  // namespace

void PairMoves(std::vector<CDiffEntry>& entries)
{
    std::unordered_map<std::u16string, std::deque<size_t>> removed;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].kind == DiffKind::removed && !entries[i].folder)
            removed[KeyOf(entries[i], entries[i].before)].push_back(i);
    if (removed.empty())
        return;
    std::vector<bool> gone(entries.size(), false);
    bool any = false;
    for (CDiffEntry& entry : entries) {
        if (entry.kind != DiffKind::added || entry.folder)
            continue;
        const auto it = removed.find(KeyOf(entry, entry.after));
        if (it == removed.end() || it->second.empty())
            continue;
        const size_t from = it->second.front();
        it->second.pop_front();
        entry.kind = DiffKind::moved;
        // This empties the removed entry's path, so that entry must also be marked gone and
        // dropped below.
        entry.oldPath = std::move(entries[from].path);
        entry.before = entries[from].before;
        gone[from] = true;
        any = true;
    }
    if (!any)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (gone[i])
            continue;
        // Skips moving an entry onto itself.
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}
