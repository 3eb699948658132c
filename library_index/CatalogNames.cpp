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
    // Gathers into folders, files and names (cleared here).
    void Reset(const std::atomic<bool>* cancel, CProgressCounters* progress, std::vector<CNameFolder>& folders,
               std::vector<CNameFile>& files, std::u16string& names)
    {
        m_pCancel = cancel;
        m_pProgress = progress;
        m_nTicks = 0;
        m_pFolders = &folders;
        m_pFiles = &files;
        m_pNames = &names;
        folders.clear();
        files.clear();
        names.clear();
        m_stack.clear();
    }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        Tick();
        const uint32_t parent = m_stack.empty() ? 0 : m_stack.back();
        m_stack.push_back(uint32_t(m_pFolders->size()));
        m_pFolders->push_back({Store(entry.name), uint32_t(entry.name.size()), entry.size, entry.at, parent, 0, 0});
    }

    void File(const CStreamEntry& entry) override
    {
        Tick();
        CNameFolder& own = (*m_pFolders)[m_stack.back()];
        // A folder's files come together, after its subfolders.
        if (own.m_fileEnd == own.m_fileBegin)
            own.m_fileBegin = own.m_fileEnd = uint32_t(m_pFiles->size());
        ++own.m_fileEnd;
        m_pFiles->push_back({Store(entry.name), uint32_t(entry.name.size()), entry.size, entry.at});
    }

    void LeaveFolder() override { m_stack.pop_back(); }

    // The file gives the folders' heads in pre-order, the search's order of folders, so each
    // folder in turn with its files is the search's order of entries.
    void Order(std::vector<CNameEntry>& entries)
    {
        const std::vector<CNameFolder>& folders = *m_pFolders;
        const std::vector<CNameFile>& files = *m_pFiles;
        entries.clear();
        entries.reserve(folders.size() + files.size());
        m_entryOf.resize(folders.size());
        for (uint32_t index = 0; index < folders.size(); ++index) {
            const CNameFolder& f = folders[index];
            const uint32_t self = uint32_t(entries.size());
            m_entryOf[index] = self;
            entries.push_back({index == 0 ? 0 : m_entryOf[f.m_parent], true, f.m_size, f.m_name, f.m_length, f.m_at});
            for (uint32_t i = f.m_fileBegin; i < f.m_fileEnd; ++i)
                entries.push_back({self, false, files[i].m_size, files[i].m_name, files[i].m_length, files[i].m_at});
        }
    }

private:
    uint64_t Store(std::u16string_view name)
    {
        const uint64_t at = m_pNames->size();
        *m_pNames += name;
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
    std::vector<CNameFolder>* m_pFolders = nullptr;
    std::vector<CNameFile>* m_pFiles = nullptr;
    std::u16string* m_pNames = nullptr;
    std::vector<uint32_t> m_stack;
    std::vector<uint32_t> m_entryOf;  // by folder, its entry number
};

CCatalogNames::CCatalogNames() = default;
CCatalogNames::~CCatalogNames() = default;

CStreamOutcome CCatalogNames::Read(const std::string& path, const std::atomic<bool>& cancel,
                                   CProgressCounters* progress, bool entries)
{
    m_entries.clear();
    if (!m_pGather)
        m_pGather = std::make_unique<CNameGather>();
    CNameGather& gather = *m_pGather;
    gather.Reset(&cancel, progress, m_folders, m_files, m_names);
    CStreamOutcome outcome = StreamCatalog(path, gather);
    if (outcome.m_status != LoadStatus::loaded) {
        m_folders.clear();
        m_files.clear();
        m_names.clear();
    } else if (entries) {
        gather.Order(m_entries);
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
