// libFuzzer target for the readers that do not build the tree: the one-pass stream (qdx's
// info, find, files and folders), its check-only and list-order passes, and the gathering
// of a catalog's names for the name index, which reads every catalog of a watched folder.
// Each is run on the same bytes as the tree reader, which is the reference: the streaming
// readers promise to refuse exactly what it refuses, with the same message, and to count
// what it loads.
//
// Every run checks, beyond "did not crash":
// - every reader ends with the tree reader's status, and a refusal with its message;
// - a loaded catalog gives the same header and counts in every reader, and the same
//   extension block's verdict, facts and hash coverage in those that read it; its events nest
//   (each leave closes an entered folder, all are closed at the end), and both orders and
//   the gathered names hold the top folder and every loaded folder and file once.

#include "CatalogNames.h"
#include "CatalogReader.h"
#include "CatalogStream.h"
#include "FolderInfo.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void Finding(const char* what) { FuzzFinding("catalog stream", what); }

// Counts the events and checks that they nest.
class CCounter final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry&, int64_t, int64_t) override
    {
        CHECK(m_nDepth > 0 || m_folders == 0);  // one top folder, entered first
        ++m_folders;
        ++m_nDepth;
    }
    void File(const CStreamEntry&) override
    {
        CHECK(m_nDepth > 0);
        ++m_files;
    }
    void LeaveFolder() override
    {
        CHECK(m_nDepth > 0);
        --m_nDepth;
    }
    int64_t m_folders = 0, m_files = 0;
    int64_t m_nDepth = 0;
};

void CheckSame(const CStreamOutcome& stream, const CCatalogLoad& load)
{
    CHECK(stream.m_status == load.m_status);
    if (load.m_status != LoadStatus::loaded) {
        CHECK(stream.m_strMessage == load.m_strMessage);
        return;
    }
    CHECK(stream.m_bEmpty == !load.m_pRoot);
    CHECK(stream.m_header.m_folderTotal == load.m_header.m_folderTotal);
    CHECK(stream.m_header.m_fileTotal == load.m_header.m_fileTotal);
    CHECK(stream.m_loadedFolders == load.m_loadedFolders);
    CHECK(stream.m_loadedFiles == load.m_loadedFiles);
    CHECK(!load.m_pRoot || stream.m_totalBytes == uint64_t(load.m_pRoot->m_totalSize));
}

void CheckSameBlock(const CStreamOutcome& stream, const CCatalogLoad& load)
{
    if (load.m_status != LoadStatus::loaded)
        return;
    const CBlockContents& a = stream.m_block;
    const CBlockContents& b = load.m_block;
    CHECK(a.m_verdict == b.m_verdict);
    CHECK(a.m_extras.m_facts.has_value() == b.m_extras.m_facts.has_value());
    CHECK(!a.m_extras.m_facts || a.m_extras.m_facts->m_fields == b.m_extras.m_facts->m_fields);
    CHECK(a.m_coverage.has_value() == b.m_coverage.has_value());
    CHECK(!a.m_coverage ||
          (a.m_coverage->m_nFiles == b.m_coverage->m_nFiles && a.m_coverage->m_nHashed == b.m_coverage->m_nHashed &&
           a.m_coverage->m_nAt == b.m_coverage->m_nAt));
    CHECK(!b.m_coverage || b.m_coverage->m_nFiles == uint64_t(load.m_loadedFiles));
}

void CheckEvents(const CCounter& events, const CCatalogLoad& load)
{
    if (load.m_status != LoadStatus::loaded)
        return;
    CHECK(events.m_nDepth == 0);
    if (!load.m_pRoot) {
        CHECK(events.m_folders == 0 && events.m_files == 0);
        return;
    }
    CHECK(events.m_folders == 1 + load.m_loadedFolders);
    CHECK(events.m_files == load.m_loadedFiles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CFuzzInputFile file("catalog stream", data, size);
    const std::string path = file.Path();

    const CCatalogLoad load = LoadCatalog(path);
    CHECK(load.m_status == LoadStatus::loaded || load.m_status == LoadStatus::badFormat);

    CCounter fileOrder, listOrder;
    const CStreamOutcome streamed = StreamCatalog(path, fileOrder, ExtrasWanted::coverage);
    CheckSame(streamed, load);
    CheckSameBlock(streamed, load);
    CheckSameBlock(CheckCatalog(path, ExtrasWanted::coverage), load);
    CheckEvents(fileOrder, load);
    CheckSame(CheckCatalog(path), load);
    const CStreamOutcome listed = StreamCatalogInListOrder(path, listOrder);
    CheckSame(listed, load);
    CheckEvents(listOrder, load);

    const std::atomic<bool> never{false};
    CCatalogNames names;
    const CStreamOutcome gathered = names.Read(path, never, nullptr);
    CheckSame(gathered, load);
    if (load.m_status == LoadStatus::loaded) {
        CHECK(int64_t(names.Size()) == (load.m_pRoot ? 1 + load.m_loadedFolders + load.m_loadedFiles : 0));
        // Each folder's parent comes before it; the folders' files are every file once.
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (size_t f = 0; f < names.Folders().size(); ++f) {
            const CIndexFolder& folder = names.Folders()[f];
            CHECK(f == 0 ? folder.m_parent == 0 : folder.m_parent < f);
            CHECK(folder.m_fileBegin <= folder.m_fileEnd);
            if (folder.m_fileEnd > folder.m_fileBegin)
                ranges.emplace_back(folder.m_fileBegin, folder.m_fileEnd);
        }
        std::sort(ranges.begin(), ranges.end());
        uint32_t next = 0;
        for (const auto& [begin, end] : ranges) {
            CHECK(begin == next);
            next = end;
        }
        CHECK(next == names.Files().size());
    }
    return 0;
}
