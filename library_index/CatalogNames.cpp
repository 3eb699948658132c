/*
 * Flattens a catalog file into an array of folders, an array of files and one string holding all
 * their names. StreamCatalog drives a CNameGather: entering a folder appends it and pushes its
 * number on a stack, a file goes to the folder on top, and leaving pops it. Records refer to names
 * by offset and to each other by number, not by pointer, so the arrays can grow while they are
 * filled.
 */
#include "CatalogNames.h"

#include "ArchiveException.h"
#include "ProgressCounters.h"

namespace {

constexpr int POLL_EVERY = 4096;
}  // namespace

// The records in the file's order, as folders (the file gives their heads in pre-order, the
// search's order of folders) each with its parent and its files. Kept by its CCatalogNames
// from one catalog to the next.
class CNameGather final : public CCatalogEvents {
public:
    // Gathers into folders, files and names (cleared here).
    void Reset(const std::atomic<bool>* cancel, CProgressCounters* progress, std::vector<CIndexFolder>& folders,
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
        // The parent is read before the folder's own number is pushed. The top folder gets number
        // 0 and is its own parent, which is where FolderPath stops.
        const uint32_t parent = m_stack.empty() ? 0 : m_stack.back();
        m_stack.push_back(uint32_t(m_pFolders->size()));
        m_pFolders->push_back({Store(entry.name), uint32_t(entry.name.size()), entry.size, entry.at, parent, 0, 0,
                               entry.attributes, entry.lastWriteTime.Value()});
    }

    void File(const CStreamEntry& entry) override
    {
        Tick();
        CIndexFolder& own = (*m_pFolders)[m_stack.back()];
        // A folder's files come together, after its subfolders.
        if (own.m_fileEnd == own.m_fileBegin)
            own.m_fileBegin = own.m_fileEnd = uint32_t(m_pFiles->size());
        // The range is half open. With 10 files already stored, a folder's first file sets both
        // ends to 10 and this makes it 10 to 11; a folder without files keeps 0 to 0.
        ++own.m_fileEnd;
        m_pFiles->push_back({Store(entry.name), uint32_t(entry.name.size()), entry.attributes, entry.size, entry.at,
                             entry.lastWriteTime.Value()});
    }

    void LeaveFolder() override { m_stack.pop_back(); }

private:
    uint64_t Store(std::u16string_view name)
    {
        const uint64_t at = m_pNames->size();
        *m_pNames += name;
        return at;
    }

    void Tick()
    {
        // Folders and files both count as ticks. Progress and cancel are handled only at each full
        // step, which keeps atomic access out of most records.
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
    std::vector<CIndexFolder>* m_pFolders = nullptr;
    std::vector<CNameFile>* m_pFiles = nullptr;
    std::u16string* m_pNames = nullptr;
    std::vector<uint32_t> m_stack;
};

CCatalogNames::CCatalogNames() = default;
CCatalogNames::~CCatalogNames() = default;

CStreamOutcome CCatalogNames::Read(const std::string& path, const std::atomic<bool>& cancel,
                                   CProgressCounters* progress)
{
    if (!m_pGather)
        m_pGather = std::make_unique<CNameGather>();
    CNameGather& gather = *m_pGather;
    gather.Reset(&cancel, progress, m_folders, m_files, m_names);
    CStreamOutcome outcome = StreamCatalog(path, gather);
    // A read that stopped midway leaves partial arrays, with ranges that may be incomplete;
    // emptying them makes Size() 0.
    if (outcome.m_status != LoadStatus::loaded) {
        m_folders.clear();
        m_files.clear();
        m_names.clear();
    }
    return outcome;
}

std::u16string CCatalogNames::FolderPath(uint32_t f) const
{
    std::vector<std::u16string_view> names;
    // Climbs from f to the top, so names are gathered innermost first and written in reverse: for
    // b inside a, the list is b, a and the path \a\b\. A parent's number is smaller than its
    // child's, so the climb ends.
    for (uint32_t at = f; at != 0; at = m_folders[at].m_parent)
        names.push_back(NameAt(m_folders[at].m_name, m_folders[at].m_length));
    std::u16string path(1, u'\\');
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += *it;
        path += u'\\';
    }
    return path;
}
