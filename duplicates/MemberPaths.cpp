/*
 * Streams a catalog once and picks out the asked file records by counting them as they pass.
 * Folder events keep the current path and a stack of open folders; a picked file writes its name
 * to the shared text and, through Register, its folder and those above it, each stored once.
 * ReadMemberPaths then keeps or discards the result as a whole and indexes it for Find, while Path
 * rebuilds a string from the parent links.
 */
#include "MemberPaths.h"

#include "ArchiveException.h"
#include "CatalogStream.h"
#include "ProgressCounters.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

constexpr uint32_t COUNT_BATCH = 1U << 16;
constexpr uint32_t NO_FOLDER = UINT32_MAX;

class CPathEvents final : public CCatalogEvents {
public:
    CPathEvents(const std::vector<uint32_t>& files, const std::atomic<bool>& cancel, CProgressCounters& progress,
                CMemberPaths& out)
        : m_files(files), m_cancel(cancel), m_progress(progress), m_out(out)
    {
        m_out.m_entries.reserve(files.size());
    }
    // Reports the records left since the last full batch.
    ~CPathEvents() override { Count(); }
    CPathEvents(const CPathEvents&) = delete;
    CPathEvents& operator=(const CPathEvents&) = delete;

    uint32_t Files() const { return m_nFiles; }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        // The length before the name is added, which LeaveFolder cuts back to.
        m_lengths.push_back(m_path.size());
        if (m_lengths.size() > 1) {  // the top's own name is not part of a path
            m_path += u'\\';
            m_path += entry.name;
        }
        m_folderAt.push_back(NO_FOLDER);
    }
    void LeaveFolder() override
    {
        m_path.resize(m_lengths.back());
        m_lengths.pop_back();
        m_folderAt.pop_back();
    }
    void File(const CStreamEntry& entry) override
    {
        // Each record takes a number, asked for or not, as the places in m_files count them all.
        const uint32_t file = m_nFiles++;
        if (++m_nUncounted == COUNT_BATCH) {
            Count();
            if (m_cancel.load(std::memory_order_relaxed))
                throw CCancelledException();
        }
        // One forward cursor is enough because m_files ascends; a repeated or out-of-order place
        // would never match and would hold the cursor there.
        if (m_next >= m_files.size() || m_files[m_next] != file)
            return;
        ++m_next;
        // Register may append folder names to the text, so it runs before TextAt gives the
        // position of this name.
        const uint32_t folder = Register(m_folderAt.size() - 1);
        m_out.m_entries.push_back({file, folder, TextAt(), uint32_t(entry.name.size()), entry.lastWriteTime.Value()});
        m_out.m_text += entry.name;
    }

private:
    // The open folder at depth in the output, with the folders above it.
    uint32_t Register(size_t depth)
    {
        if (m_folderAt[depth] != NO_FOLDER)
            return m_folderAt[depth];
        // Parents go in first, so this folder's index is taken only after theirs.
        const uint32_t parent = depth == 0 ? UINT32_MAX : Register(depth - 1);
        // The folder's name is its part of the path: after the "\\" that begins it.
        const size_t at = depth == 0 ? m_lengths[0] : m_lengths[depth] + 1;
        // With \Docs\Sub open the lengths are 0, 0 and 5: depth 1 spans 1 to 5, Docs, and the
        // deepest folder ends with the path.
        const size_t end = depth + 1 < m_lengths.size() ? m_lengths[depth + 1] : m_path.size();
        m_folderAt[depth] = uint32_t(m_out.m_folders.size());
        m_out.m_folders.push_back({parent, TextAt(), uint32_t(end - at)});
        m_out.m_text.append(m_path, at, end - at);
        return m_folderAt[depth];
    }
    uint32_t TextAt() const
    {
        // Positions are 32 bits: a catalog's names would need to pass 8 GB of text first.
        if (m_out.m_text.size() >= UINT32_MAX)
            throw std::length_error("member names");
        return uint32_t(m_out.m_text.size());
    }

    void Count()
    {
        m_progress.m_loadedFiles.fetch_add(m_nUncounted, std::memory_order_relaxed);
        m_nUncounted = 0;
    }

    const std::vector<uint32_t>& m_files;
    const std::atomic<bool>& m_cancel;
    CProgressCounters& m_progress;
    CMemberPaths& m_out;
    std::u16string m_path;
    std::vector<size_t> m_lengths;
    std::vector<uint32_t> m_folderAt;  // per open folder: its entry in m_out.m_folders, once it has a member
    size_t m_next = 0;
    uint32_t m_nFiles = 0;
    uint32_t m_nUncounted = 0;
};

}  // namespace

std::u16string CMemberPaths::Path(const Entry& entry) const
{
    // Each folder below the top and the name, each after a backslash; built from the end.
    size_t units = entry.m_nameLength + 1;
    for (uint32_t f = entry.m_folder; m_folders[f].m_parent != UINT32_MAX; f = m_folders[f].m_parent)
        units += m_folders[f].m_nameLength + 1;
    // Filled with backslashes, so put copies a name and steps over one: \Docs\a.txt takes 6 + 5 =
    // 11 units, a.txt lands at 6 and Docs at 1.
    std::u16string path(units, u'\\');
    size_t end = units;
    auto put = [&](uint32_t at, uint32_t length) {
        end -= length;
        std::copy_n(m_text.data() + at, length, path.data() + end);
        --end;
    };
    put(entry.m_nameAt, entry.m_nameLength);
    for (uint32_t f = entry.m_folder; m_folders[f].m_parent != UINT32_MAX; f = m_folders[f].m_parent)
        put(m_folders[f].m_nameAt, m_folders[f].m_nameLength);
    return path;
}

CMemberPaths ReadMemberPaths(const CKeyCatalog& catalog, const std::vector<uint32_t>& files, uint64_t expectedFiles,
                             const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    CMemberPaths out;
    CStreamOutcome outcome;
    uint32_t read = 0;
    {
        CPathEvents events(files, cancel, progress, out);
        outcome = StreamCatalog(catalog.m_strPath, events);
        read = events.Files();
    }
    // The flag is asked again, since File looks at it only once per full batch.
    if (outcome.m_status == LoadStatus::cancelled || cancel.load(std::memory_order_relaxed)) {
        out = {};
        out.m_bCancelled = true;
    } else if (outcome.m_status != LoadStatus::loaded) {
        out = {};
        out.m_strProblem = outcome.m_strMessage;
    } else if (read != expectedFiles || out.m_entries.size() != files.size()) {
        // Fewer entries than asked also ends here, and no partial result is returned.
        out = {};
        out.m_strProblem = u"読み取り中にカタログが変更されました。";
    } else {
        // Sized by all records, with UINT32_MAX as the mark Find reads as no entry.
        out.m_entryOf.assign(read, UINT32_MAX);
        for (size_t i = 0; i < out.m_entries.size(); ++i)
            out.m_entryOf[out.m_entries[i].m_file] = uint32_t(i);
    }
    return out;
}
