#include "CatalogNames.h"

#include "ArchiveException.h"
#include "ProgressCounters.h"

#include <algorithm>

namespace {

constexpr int POLL_EVERY = 4096;
}  // namespace

// The records in the file's order, with each folder's parent and files noted, for putting
// them into the search's order afterwards. Kept by its CCatalogNames from one catalog to the
// next, so its arrays keep their room.
class CNameGather final : public CCatalogEvents {
public:
    void Reset(const std::atomic<bool>* cancel, CProgressCounters* progress)
    {
        m_pCancel = cancel;
        m_pProgress = progress;
        m_nTicks = 0;
        m_folders.clear();
        m_files.clear();
        m_stack.clear();
        m_names.clear();
    }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        Tick();
        const uint32_t parent = m_stack.empty() ? 0 : m_stack.back();
        m_stack.push_back(uint32_t(m_folders.size()));
        m_folders.push_back({Store(entry.name), uint32_t(entry.name.size()), entry.size, entry.at, parent, 0, 0});
    }

    void File(const CStreamEntry& entry) override
    {
        Tick();
        Folder& own = m_folders[m_stack.back()];
        // A folder's files come together, after its subfolders.
        if (own.fileEnd == own.fileBegin)
            own.fileBegin = own.fileEnd = uint32_t(m_files.size());
        ++own.fileEnd;
        m_files.push_back({Store(entry.name), uint32_t(entry.name.size()), entry.size, entry.at});
    }

    void LeaveFolder() override { m_stack.pop_back(); }

    // The file gives the folders' heads in pre-order, the search's order of folders, so each
    // folder in turn with its files is the search's order of entries.
    void Order(std::vector<CNameEntry>& entries)
    {
        entries.clear();
        entries.reserve(m_folders.size() + m_files.size());
        m_entryOf.resize(m_folders.size());
        for (uint32_t index = 0; index < m_folders.size(); ++index) {
            const Folder& f = m_folders[index];
            const uint32_t self = uint32_t(entries.size());
            m_entryOf[index] = self;
            entries.push_back({index == 0 ? 0 : m_entryOf[f.parent], true, f.size, f.name, f.length, f.at});
            for (uint32_t i = f.fileBegin; i < f.fileEnd; ++i)
                entries.push_back({self, false, m_files[i].size, m_files[i].name, m_files[i].length, m_files[i].at});
        }
    }

    std::u16string m_names;

private:
    struct Folder {
        uint64_t name;
        uint32_t length;
        uint64_t size;
        uint64_t at;
        uint32_t parent;  // its index (the top: 0)
        uint32_t fileBegin, fileEnd;
    };
    struct FileRecord {
        uint64_t name;
        uint32_t length;
        uint64_t size;
        uint64_t at;
    };

    uint64_t Store(std::u16string_view name)
    {
        const uint64_t at = m_names.size();
        m_names += name;
        return at;
    }

    void Tick()
    {
        if (++m_nTicks % POLL_EVERY != 0)
            return;
        if (m_pProgress)
            BumpCounter(m_pProgress->m_loadedFiles, POLL_EVERY);
        if (m_pCancel->load(std::memory_order_relaxed))
            throw CCancelledException();
    }

    const std::atomic<bool>* m_pCancel = nullptr;
    CProgressCounters* m_pProgress = nullptr;
    uint64_t m_nTicks = 0;
    std::vector<Folder> m_folders;
    std::vector<FileRecord> m_files;
    std::vector<uint32_t> m_stack;
    std::vector<uint32_t> m_entryOf;  // by folder, its entry number
};

CCatalogNames::CCatalogNames() = default;
CCatalogNames::~CCatalogNames() = default;

CStreamOutcome CCatalogNames::Read(const std::string& path, const std::atomic<bool>& cancel,
                                   CProgressCounters* progress)
{
    m_entries.clear();
    m_names.clear();
    if (!m_pGather)
        m_pGather = std::make_unique<CNameGather>();
    CNameGather& gather = *m_pGather;
    gather.Reset(&cancel, progress);
    CStreamOutcome outcome = StreamCatalog(path, gather);
    if (outcome.m_status == LoadStatus::loaded) {
        gather.Order(m_entries);
        m_names.swap(gather.m_names);
    }
    return outcome;
}

std::u16string CCatalogNames::Path(size_t i) const
{
    std::vector<std::u16string_view> folders;
    for (size_t at = m_entries[i].m_bFolder ? i : m_entries[i].m_parent; at != 0; at = m_entries[at].m_parent)
        folders.push_back(Name(at));
    std::reverse(folders.begin(), folders.end());
    if (m_entries[i].m_bFolder && !folders.empty())
        folders.pop_back();
    return HitPath(folders, Name(i), m_entries[i].m_bFolder, i == 0);
}

std::u16string HitPath(const std::vector<std::u16string_view>& folders, std::u16string_view name, bool folder,
                       bool top)
{
    std::u16string path(1, u'\\');
    if (top)
        return path;
    for (const std::u16string_view f : folders) {
        path += f;
        path += u'\\';
    }
    path += name;
    if (folder)
        path += u'\\';
    return path;
}
