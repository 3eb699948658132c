#include "MemberPaths.h"

#include "ArchiveException.h"
#include "CatalogStream.h"
#include "ProgressCounters.h"

#include <algorithm>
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
    ~CPathEvents() override { Count(); }
    CPathEvents(const CPathEvents&) = delete;
    CPathEvents& operator=(const CPathEvents&) = delete;

    uint32_t Files() const { return m_nFiles; }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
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
        const uint32_t file = m_nFiles++;
        if (++m_nUncounted == COUNT_BATCH) {
            Count();
            if (m_cancel.load(std::memory_order_relaxed))
                throw CCancelledException();
        }
        if (m_next >= m_files.size() || m_files[m_next] != file)
            return;
        ++m_next;
        if (m_folderAt.back() == NO_FOLDER) {
            m_folderAt.back() = uint32_t(m_out.m_folders.size());
            const std::u16string_view path = m_path.empty() ? std::u16string_view(u"\\") : m_path;
            m_out.m_folders.push_back({m_out.m_text.size(), uint32_t(path.size())});
            m_out.m_text += path;
        }
        m_out.m_entries.push_back(
            {file, m_folderAt.back(), m_out.m_text.size(), uint32_t(entry.name.size()), entry.lastWriteTime.Value()});
        m_out.m_text += entry.name;
    }

private:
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
    if (outcome.m_status == LoadStatus::cancelled || cancel.load(std::memory_order_relaxed)) {
        out = {};
        out.m_bCancelled = true;
    } else if (outcome.m_status != LoadStatus::loaded) {
        out = {};
        out.m_strProblem = outcome.m_strMessage;
    } else if (read != expectedFiles || out.m_entries.size() != files.size()) {
        out = {};
        out.m_strProblem = u"読み取り中にカタログが変更されました。";
    }
    return out;
}
