#include "CatalogStream.h"

#include "Archive.h"
#include "CatalogSource.h"
#include "ArchiveException.h"
#include "CatalogFormat.h"
#include "ExtensionBlock.h"
#include "RecordReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace {
// As the tree reader's: large sequential reads.
constexpr size_t READ_BUFFER_BYTES = size_t{256} * 1024;

// Events that keep nothing: the first pass of a read in list order only checks the file.
class CNoEvents final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry&, int64_t, int64_t) override {}
    void File(const CStreamEntry&) override {}
    void LeaveFolder() override {}
};

// A memory map of a whole file, read-only. Pages that a reader is done with are handed
// back (ReleaseBelow, Release), so that the process holds a few megabytes of the file at a
// time, not all of it; a page handed back that is read again is only mapped again.
class CMappedFile {
public:
    CMappedFile(int fd, uint64_t length, const std::string& path) : m_nLength(size_t(length))
    {
        m_pData = ::mmap(nullptr, m_nLength, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m_pData == MAP_FAILED)
            throw CFileException(CFileException::read, errno, path);
        m_nPage = size_t(::sysconf(_SC_PAGESIZE));
    }
    ~CMappedFile() { ::munmap(m_pData, m_nLength); }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // The bytes from at to the end; none past the end.
    std::span<const uint8_t> From(uint64_t at) const
    {
        if (at > m_nLength)
            throw CArchiveException(CArchiveException::endOfFile);
        return {Base() + at, m_nLength - size_t(at)};
    }

    // Everything before at is done with: handed back in steps of a few megabytes.
    void ReleaseBelow(uint64_t at)
    {
        if (at < m_nReleased + RELEASE_STEP)
            return;
        Release(m_nReleased, at);
        m_nReleased = at & ~uint64_t(m_nPage - 1);
    }
    // The whole pages of [from, to), when there are enough of them to be worth a call.
    void Release(uint64_t from, uint64_t to)
    {
        const uint64_t first = (from + m_nPage - 1) & ~uint64_t(m_nPage - 1);
        const uint64_t end = std::min<uint64_t>(to, m_nLength) & ~uint64_t(m_nPage - 1);
        if (end >= first + MIN_RELEASE)
            ::madvise(const_cast<uint8_t*>(Base()) + first, size_t(end - first), MADV_DONTNEED);
    }

private:
    static constexpr uint64_t RELEASE_STEP = 8 << 20;
    static constexpr uint64_t MIN_RELEASE = 64 << 10;

    const uint8_t* Base() const { return static_cast<const uint8_t*>(m_pData); }

    void* m_pData;
    size_t m_nLength;
    size_t m_nPage;
    uint64_t m_nReleased = 0;
};

// Where each folder's files begin, noted by the first pass: the distance from the end of
// the folder's head. It is zero for a folder without subfolders (most of them), which is
// not stored; the others' are kept in the order of their heads, in 32 bits unless larger.
class CFilesAt {
public:
    // keep: false when only the pages are handed back (nothing needs the places).
    CFilesAt(CMappedFile& file, bool keep) : m_file(file), m_bKeep(keep) {}

    void Entered(uint64_t headEnd, uint32_t subfolders)
    {
        m_file.ReleaseBelow(headEnd);  // the first pass reads straight through
        if (!m_bKeep)
            return;
        m_open.push_back({subfolders > 0 ? m_distances.size() : NONE, headEnd});
        if (subfolders > 0)
            m_distances.push_back(0);
    }
    void BeforeFiles(uint64_t at)
    {
        if (!m_bKeep)
            return;
        const Open folder = m_open.back();
        m_open.pop_back();
        if (folder.slot == NONE)
            return;  // the files follow the head; the second pass checks it by itself
        const uint64_t distance = at - folder.headEnd;
        if (distance < LARGE) {
            m_distances[folder.slot] = uint32_t(distance);
        } else {
            m_distances[folder.slot] = LARGE;
            m_large.emplace(folder.slot, distance);
        }
    }

    // The distance of the next folder with subfolders, in the order of their heads; the
    // data is damaged when there is none (the file changed since the first pass).
    uint64_t Next()
    {
        if (m_nRead == m_distances.size())
            throw CArchiveException(CArchiveException::endOfFile);
        const size_t slot = m_nRead++;
        return m_distances[slot] < LARGE ? m_distances[slot] : m_large.at(slot);
    }

private:
    static constexpr size_t NONE = SIZE_MAX;
    static constexpr uint32_t LARGE = UINT32_MAX;
    struct Open {
        size_t slot;
        uint64_t headEnd;
    };
    CMappedFile& m_file;
    const bool m_bKeep;
    std::vector<Open> m_open;  // folders whose files are still to come
    std::vector<uint32_t> m_distances;
    std::unordered_map<size_t, uint64_t> m_large;
    size_t m_nRead = 0;
};

// The second pass: the records again, in list order, each folder's files read where the
// first pass found them.
void WalkInListOrder(CMappedFile& file, uint64_t rootAt, CFilesAt& filesAt, CCatalogEvents& events)
{
    CRecordReader records;
    struct Frame {
        uint32_t left;  // subfolders still to read
        uint64_t next;  // where the next one's record begins
        uint64_t end;   // where the folder's record ends
    };
    std::vector<Frame> stack;
    auto enter = [&](uint64_t at) {
        // Heads come in the file's order, and everything before one is read by then.
        file.ReleaseBelow(at);
        CArchive head(file.From(at));
        const CStreamEntry entry = records.Read(head, at);
        const CFolderCounts counts = ReadFolderCounts(head);
        const uint32_t n = counts.m_subfolders;
        const uint64_t headEnd = at + head.Position();
        events.EnterFolder(entry, counts.m_folders, counts.m_files);
        const uint64_t distance = n > 0 ? filesAt.Next() : 0;
        if (distance > UINT64_MAX - headEnd)
            throw CArchiveException(CArchiveException::endOfFile);
        CArchive list(file.From(headEnd + distance));
        const uint32_t m = ReadFileCount(list);
        for (uint32_t i = 0; i < m; ++i)
            events.File(records.Read(list, headEnd + distance));
        const uint64_t end = headEnd + distance + list.Position();
        if (distance > 0)
            file.Release(headEnd + distance, end);  // files read ahead of the heads before them
        stack.push_back({n, headEnd, end});
    };
    enter(rootAt);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.left > 0) {
            --top.left;
            enter(top.next);
            continue;
        }
        const uint64_t end = top.end;
        events.LeaveFolder();
        stack.pop_back();
        if (!stack.empty())
            stack.back().next = end;
    }
}

// Where a walk stands, for a reader that needs positions: Entered after a folder's head
// (its end, and the number of subfolders), BeforeFiles when the folder's file count is
// next, after its subfolders.
struct CNoPositions {
    void Entered(uint64_t, uint32_t) {}
    void BeforeFiles(uint64_t) {}
};

// names: false when events does not look at them.
template <typename Positions>
void Walk(CArchive& ar, CCatalogEvents& events, CStreamOutcome& outcome, Positions& positions, bool names = true)
{
    CRecordReader records(names);
    struct Frame {
        uint32_t left;   // subfolders still to read
        uint64_t bytes;  // the folder's total size so far
    };
    // One frame per open folder; each costs a head's bytes of the file, so the file's
    // size bounds the stack as it bounds the tree reader's.
    std::vector<Frame> stack;
    auto enter = [&] {
        const CStreamEntry entry = records.Read(ar);
        const CFolderCounts counts = ReadFolderCounts(ar);
        positions.Entered(ar.Position(), counts.m_subfolders);
        events.EnterFolder(entry, counts.m_folders, counts.m_files);
        stack.push_back({counts.m_subfolders, 0});
    };
    enter();
    while (!stack.empty()) {
        if (stack.back().left > 0) {
            --stack.back().left;
            enter();
            continue;
        }
        positions.BeforeFiles(ar.Position());
        const uint32_t m = ReadFileCount(ar);
        uint64_t bytes = stack.back().bytes;
        for (uint32_t i = 0; i < m; ++i) {
            const CStreamEntry file = records.Read(ar);
            ++outcome.m_loadedFiles;
            bytes += file.size;
            events.File(file);
        }
        events.LeaveFolder();
        stack.pop_back();
        if (stack.empty()) {
            outcome.m_totalBytes = bytes;
            break;
        }
        stack.back().bytes += bytes;
        ++outcome.m_loadedFolders;
    }
}

// After a walk that ended at treeEnd: the block that follows, as wanted.
void ReadBlockAfterTree(int fd, uint64_t length, uint64_t treeEnd, ExtrasWanted wanted, CStreamOutcome& outcome)
{
    outcome.m_nTreeEnd = treeEnd;
    CFileBlockSource source(fd, length);
    outcome.m_block = ReadExtensionBlock(source, treeEnd, uint64_t(outcome.m_loadedFiles), wanted);
}

// Opens path and runs read(fd, length, outcome) on a file that is not empty; whatever is
// thrown is classified as a load error.
template <typename Read> CStreamOutcome ReadCatalogFile(const std::string& path, Read read)
{
    CStreamOutcome outcome;
    try {
        // As CCatalogReader::Open does, so that a file that cannot be read gets the same
        // text; a stream is read into a file of its own first.
        CCatalogSource source;
        source.Open(path);
        source.Settle();
        if (source.Length() == 0)
            outcome.m_bEmpty = true;
        else
            read(source.Descriptor(), source.Length(), outcome);
        outcome.m_status = LoadStatus::loaded;
    } catch (...) {
        outcome.m_status = ClassifyLoadError(outcome.m_strMessage);
    }
    return outcome;
}

// The mapped reads: the first pass (its events to fileOrder when given), then the second
// when listOrder (given when one may follow) names events for it.
CStreamOutcome ReadMapped(const std::string& path, CCatalogEvents* fileOrder,
                          const std::function<CCatalogEvents*()>* listOrder, ExtrasWanted wanted = ExtrasWanted::none)
{
    return ReadCatalogFile(path, [&](int fd, uint64_t length, CStreamOutcome& outcome) {
        CMappedFile first(fd, length, path);
        CArchive ar(first.From(0));
        outcome.m_header = ReadCatalogHeader(ar);
        const uint64_t rootAt = ar.Position();
        CNoEvents none;
        CFilesAt filesAt(first, listOrder != nullptr);
        Walk(ar, fileOrder ? *fileOrder : none, outcome, filesAt, fileOrder != nullptr);
        ReadBlockAfterTree(fd, length, ar.Position(), wanted, outcome);
        if (CCatalogEvents* events = listOrder ? (*listOrder)() : nullptr) {
            // A map of its own, so that the second pass hands back pages from the start.
            CMappedFile second(fd, length, path);
            WalkInListOrder(second, rootAt, filesAt, *events);
        }
    });
}
}  // namespace

CStreamOutcome StreamCatalog(const std::string& path, CCatalogEvents& events, ExtrasWanted wanted)
{
    return ReadCatalogFile(path, [&](int fd, uint64_t length, CStreamOutcome& outcome) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        CArchive ar(fd, CArchive::load, path, READ_BUFFER_BYTES);
        outcome.m_header = ReadCatalogHeader(ar);
        CNoPositions none;
        Walk(ar, events, outcome, none);
        ReadBlockAfterTree(fd, length, ar.Position(), wanted, outcome);
    });
}

CStreamOutcome StreamCatalogInListOrder(const std::string& path, CCatalogEvents& events)
{
    const std::function<CCatalogEvents*()> second = [&] { return &events; };
    return ReadMapped(path, nullptr, &second);
}

CStreamOutcome StreamCatalogInListOrder(const std::string& path, const std::function<CCatalogEvents*()>& events)
{
    return ReadMapped(path, nullptr, &events);
}

CStreamOutcome StreamCatalogTwice(const std::string& path, CCatalogEvents& fileOrder,
                                  const std::function<CCatalogEvents*()>& listOrder, ExtrasWanted wanted)
{
    return ReadMapped(path, &fileOrder, &listOrder, wanted);
}

CStreamOutcome CheckCatalog(const std::string& path, ExtrasWanted wanted)
{
    return ReadMapped(path, nullptr, nullptr, wanted);
}
