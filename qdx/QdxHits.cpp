#include "QdxHits.h"

#include "CaseFold.h"
#include "CatalogStream.h"
#include "FolderLabel.h"
#include "NameCodec.h"
#include "StreamPathScope.h"
#include "TerminalText.h"
#include "BrowseTexts.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {
// Damaged files may hold any counts; sums of them wrap, as the loader's do.
int64_t WrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }

// The hits of a streamed search, in the reference order: a folder's own hit, its files,
// then its subfolders' hits. Read in list order (StreamCatalogInListOrder) they come in
// that order and go straight out (direct). Read in the file's order, which holds a folder's
// files after its subfolders, the order is only known at the end: each folder's own lines
// (its hit, then its file hits) go to a temporary file as one segment when the folder is
// left; a chain of segments per open folder is joined when it is left (no cost whatever
// the depth), and at the end the segments are copied out in chain order. Memory: one link
// per folder with hits. The folder list needs the file's order (a folder's line carries
// its subtree's counts).
class CStreamedFind final : public IScopedEvents {
public:
    // encode: a name's bytes as a line of output shows them (no newline); whole: true when
    // a line must be made from its whole text at once (the terminal's escaping reads it
    // as one), false when a path's bytes may be joined from its names' bytes.
    using Encode = std::function<void(std::u16string_view text, std::string& bytes)>;

    // Where the lines go: straight out (events in list order), or held back for the file's
    // order in a temporary file, or in memory while they stay below a limit (beyond it the
    // finder gives up: Overflowed, and nothing more is done).
    enum class Output { direct, spillFile, spillMemory };

    // filter: null, or conditions a hit's record must meet as well (see SearchFolder).
    // memoryLimit: for Output::spillMemory, the bytes of lines it may hold.
    CStreamedFind(const CNamePattern& pattern, bool testFolders, bool testFiles, Encode encode, bool whole,
                  const CSearchFilter* filter, Output output, FILE* direct = nullptr, uint64_t memoryLimit = 4 << 20)
        : m_pattern(pattern), m_pFilter(filter && !filter->IsEmpty() ? filter : nullptr),
          m_bTestFolders(testFolders && !(m_pFilter && m_pFilter->FilesOnly())), m_bTestFiles(testFiles),
          m_encode(std::move(encode)), m_bWhole(whole), m_output(output), m_nMemoryLimit(memoryLimit),
          m_pDirect(output == Output::direct ? direct : nullptr),
          m_pSpill(output == Output::spillFile ? std::tmpfile() : nullptr)
    {}
    ~CStreamedFind() override
    {
        if (m_pSpill)
            std::fclose(m_pSpill);
    }
    CStreamedFind(const CStreamedFind&) = delete;
    CStreamedFind& operator=(const CStreamedFind&) = delete;

    // Also (or instead, without tests) the folder list's lines, each folder's before its
    // subfolders', as ForEachFolderListLine makes them from the start folder with no prefix.
    void SetFolderList(CountDisplayMode mode) { m_listMode = mode; }

    // A folder above the start folder, on the way down to it: only its name is kept, for
    // the paths of the hits below.
    void EnterAbove(std::u16string_view name) override
    {
        if (m_bOverflowed)
            return;
        const std::pair<size_t, size_t> outer(m_strPath.size(), m_pathBytes.size());
        AppendToPath(name);
        m_above.push_back(outer);
    }
    void LeaveAbove() override
    {
        if (m_bOverflowed)
            return;
        m_strPath.resize(m_above.back().first);
        m_pathBytes.resize(m_above.back().second);
        m_above.pop_back();
    }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t storedFiles) override
    {
        if (m_bOverflowed)
            return;
        const size_t outer = m_strPath.size();
        const size_t outerBytes = m_pathBytes.size();
        AppendToPath(entry.name);
        m_stack.push_back({outer,
                           outerBytes,
                           m_bTestFolders && m_pattern.Matches(entry.name) &&
                               (!m_pFilter || m_pFilter->AcceptsFolder(entry.attributes, entry.lastWriteTime.Value())),
                           {}});
        if (m_pDirect && m_stack.back().hit) {
            AddLine({});
            m_stack.back().hit = false;
        }
        if (m_listMode) {
            // As the folder-list walk: the names from the start folder down, "\\" between.
            Frame& top = m_stack.back();
            top.listOuter = m_listPath.size();
            if (!m_listPath.empty())
                m_listPath += u'\\';
            m_listPath += entry.name;
            top.fileCount = storedFiles;
        }
    }

    void AppendToPath(std::u16string_view name)
    {
        if (m_stack.empty() && m_above.empty()) {
            m_strPath.assign(1, u'\\');  // the top folder's path is empty: its hit is "\"
            m_pathBytes.assign(1, '\\');
        } else {
            m_strPath += name;
            m_strPath += u'\\';
            if (!m_bWhole) {
                m_encode(name, m_line);
                m_pathBytes += m_line;
                m_pathBytes += '\\';
            }
        }
    }

    void File(const CStreamEntry& entry) override
    {
        if (m_bOverflowed)
            return;
        Frame& own = m_stack.back();
        own.ownFiles = WrapAdd(own.ownFiles, 1);
        own.ownSize = WrapAdd(own.ownSize, int64_t(entry.size));
        if (!m_bTestFiles || !m_pattern.Matches(entry.name) ||
            (m_pFilter &&
             !m_pFilter->AcceptsFile(entry.name, entry.size, entry.attributes, entry.lastWriteTime.Value())))
            return;
        Frame& top = m_stack.back();
        if (top.hit) {
            AddLine({});
            top.hit = false;
        }
        AddLine(entry.name);
    }

    void LeaveFolder() override
    {
        if (m_bOverflowed)
            return;
        if (m_pDirect) {
            const Frame& done = m_stack.back();
            m_strPath.resize(done.outerPath);
            m_pathBytes.resize(done.outerBytes);
            m_stack.pop_back();
            if (m_segment.size() >= DIRECT_CHUNK)
                FlushDirect();
            return;
        }
        Frame done = m_stack.back();
        if (done.hit)
            AddLine({});
        if (m_listMode)
            AddFolderListLine(done);
        List own;
        if (!m_segment.empty()) {
            own = NewPiece();
            if (m_output == Output::spillMemory)
                m_memory += m_segment;
            else
                std::fwrite(m_segment.data(), 1, m_segment.size(), m_pSpill);
            m_nSpilled += m_segment.size();
            m_segment.clear();
            if (m_output == Output::spillMemory && m_nSpilled > m_nMemoryLimit) {
                m_bOverflowed = true;
                std::string().swap(m_memory);
                m_pieces.clear();
            }
        }
        m_stack.pop_back();
        m_strPath.resize(done.outerPath);
        m_pathBytes.resize(done.outerBytes);
        const List all = Join(own, done.below);
        if (m_stack.empty()) {
            m_result = all;
        } else {
            Frame& parent = m_stack.back();
            parent.below = Join(parent.below, all);
            parent.fileCount = WrapAdd(parent.fileCount, done.fileCount);
            parent.totalSize = WrapAdd(parent.totalSize, WrapAdd(done.totalSize, done.ownSize));
        }
    }

    // False when no temporary file could be made.
    bool Ready() const { return m_output != Output::spillFile || m_pSpill != nullptr; }
    // The lines held in memory grew beyond the limit: this finder has stopped.
    bool Overflowed() const { return m_bOverflowed; }
    uint64_t Hits() const { return m_nHits; }

    // Copies the segments out in order; false when the temporary file could not be read.
    bool Write(FILE* out)
    {
        if (m_pDirect) {
            FlushDirect();
            return true;
        }
        if (m_output == Output::spillMemory) {
            for (uint32_t i = m_result.head; i != NONE; i = m_pieces[i].next)
                std::fwrite(m_memory.data() + m_pieces[i].offset, 1, size_t(End(i) - m_pieces[i].offset), out);
            return true;
        }
        if (std::fflush(m_pSpill) != 0)
            return false;
        const int fd = fileno(m_pSpill);
        std::vector<char> buffer(1 << 16);
        for (uint32_t i = m_result.head; i != NONE;) {
            // Segments that lie one after the other in the file are copied in one go.
            const uint64_t begin = m_pieces[i].offset;
            uint64_t end = End(i);
            i = m_pieces[i].next;
            while (i != NONE && m_pieces[i].offset == end) {
                end = End(i);
                i = m_pieces[i].next;
            }
            for (uint64_t at = begin; at < end;) {
                const ssize_t n =
                    ::pread(fd, buffer.data(), size_t(std::min<uint64_t>(buffer.size(), end - at)), off_t(at));
                if (n <= 0)
                    return false;
                std::fwrite(buffer.data(), 1, size_t(n), out);
                at += uint64_t(n);
            }
        }
        return true;
    }

private:
    static constexpr uint32_t NONE = UINT32_MAX;
    static constexpr size_t DIRECT_CHUNK = size_t{256} * 1024;

    void FlushDirect()
    {
        std::fwrite(m_segment.data(), 1, m_segment.size(), m_pDirect);
        m_segment.clear();
    }
    struct Piece {
        uint64_t offset;  // in the temporary file; it ends where the next piece begins
        uint32_t next;
    };
    struct List {
        uint32_t head = NONE, tail = NONE;
    };
    struct Frame {
        size_t outerPath;   // the path's length outside this folder
        size_t outerBytes;  // the same in bytes
        bool hit;           // the folder's own name matched and is not written yet
        List below;         // its finished subfolders' segments, in order
        // The folder list: m_listPath's length outside this folder, and the counts a loaded
        // tree would hold.
        size_t listOuter = 0;
        int64_t fileCount = 0;  // as loaded: the stored count plus the subfolders' counts
        int64_t totalSize = 0;  // the files of the subtree
        int64_t ownFiles = 0;
        int64_t ownSize = 0;
    };

    uint64_t End(uint32_t i) const { return i + 1 < m_pieces.size() ? m_pieces[i + 1].offset : m_nSpilled; }

    // One line of the open folder's segment: its path and, for a file, the file's name.
    void AddLine(std::u16string_view name)
    {
        ++m_nHits;
        if (m_bWhole) {
            const size_t length = m_strPath.size();
            m_strPath += name;
            m_encode(m_strPath, m_line);
            m_strPath.resize(length);
            m_segment += m_line;
        } else {
            m_segment += m_pathBytes;
            if (!name.empty()) {
                m_encode(name, m_line);
                m_segment += m_line;
            }
        }
        m_segment += '\n';
    }

    void AddFolderListLine(const Frame& folder)
    {
        std::u16string line = m_listPath;
        m_listPath.resize(folder.listOuter);
        if (*m_listMode != CountDisplayMode::off) {
            // The label's counts, by the viewer's own text: a blank folder holding them.
            const bool subtree = *m_listMode == CountDisplayMode::withSubfolders;
            m_blank.m_fileCount = subtree ? folder.fileCount : folder.ownFiles;
            m_blank.m_totalSize = subtree ? WrapAdd(folder.totalSize, folder.ownSize) : folder.ownSize;
            line += MakeFolderLabel(m_blank, CountDisplayMode::withSubfolders);
        }
        if (line.empty())
            return;
        ++m_nHits;
        m_encode(line, m_line);
        m_segment += m_line;
        m_segment += '\n';
    }

    List NewPiece()
    {
        m_pieces.push_back({m_nSpilled, NONE});
        const auto index = uint32_t(m_pieces.size() - 1);
        return {index, index};
    }

    List Join(List a, List b)
    {
        if (a.head == NONE)
            return b;
        if (b.head == NONE)
            return a;
        // A lone newest segment that lies right after a's last one in the file (as sibling
        // folders without subfolders do) becomes part of it: most links are never made.
        const auto newest = uint32_t(m_pieces.size() - 1);
        if (b.head == newest && b.tail == newest && a.tail + 1 == newest) {
            m_pieces.pop_back();
            return a;
        }
        m_pieces[a.tail].next = b.head;
        return {a.head, b.tail};
    }

    const CNamePattern& m_pattern;
    const CSearchFilter* m_pFilter;
    const bool m_bTestFolders;
    const bool m_bTestFiles;
    const Encode m_encode;
    const bool m_bWhole;
    const Output m_output;
    const uint64_t m_nMemoryLimit;
    FILE* const m_pDirect;
    FILE* m_pSpill;
    std::u16string m_strPath;  // the open folder's path and a "\"
    std::string m_pathBytes;   // its bytes (when lines are joined from names)
    std::vector<Frame> m_stack;
    std::vector<std::pair<size_t, size_t>> m_above;  // path lengths outside each folder above
    std::deque<Piece> m_pieces;                      // grows without copying, or holding twice its size
    std::string m_segment;                           // the open folder's own lines, not yet in the file
    std::string m_memory;                            // Output::spillMemory: the segments
    bool m_bOverflowed = false;
    std::string m_line;
    uint64_t m_nSpilled = 0;
    uint64_t m_nHits = 0;
    List m_result;
    std::optional<CountDisplayMode> m_listMode;
    std::u16string m_listPath;  // the folder list's names down to the open folder
    CFolderInfo m_blank;
};

// A line's bytes as out shows them: the names' own bytes, or shown safely on a terminal.
CStreamedFind::Encode EncoderFor(bool terminal)
{
    return [terminal](std::u16string_view name, std::string& bytes) {
        bytes.clear();
        AppendEncodedNativeName(name, bytes);
        if (terminal)
            bytes = TerminalBytes(bytes);
    };
}

// One read of the catalog for the lines below within (the whole catalog when absent). The
// folder list needs the file's order (a folder's line carries its subtree's counts):
// through a temporary file. Hits go out in list order, read in a second pass; but most
// searches have few hits, and those are gathered in memory during the first pass, which
// then is the only one.
class CHitsPass {
public:
    using Output = CStreamedFind::Output;

    // notice: called before any hit is written (see CQdxHitsRequest::beforeHits).
    CHitsPass(CQdxSession& session, const CQdxHitsRequest& request, std::optional<std::u16string> within,
              const std::function<void()>& notice)
        : m_request(request), m_within(std::move(within)), m_notice(notice), m_out(session.Out()),
          m_encode(EncoderFor(session.OutTerminal())), m_bWhole(session.OutTerminal() || request.folderList),
          m_first(request.pattern, request.testFolders, request.testFiles, m_encode, m_bWhole, request.filter,
                  request.folderList ? Output::spillFile : Output::spillMemory, nullptr,
                  session.Reading() == QdxReading::secondPass ? 0 : 4 << 20)
    {
        if (request.folderList)
            m_first.SetFolderList(*request.folderList);
        if (m_within)
            m_firstPart.emplace(*m_within, m_first);
    }

    // False when the first finder has no temporary file.
    bool Ready() const { return m_first.Ready(); }

    CStreamOutcome Read(const std::string& path)
    {
        CCatalogEvents& events = m_firstPart ? static_cast<CCatalogEvents&>(*m_firstPart) : m_first;
        if (m_request.folderList)
            return StreamCatalog(path, events);
        if (FewLikely())
            return StreamCatalogTwice(path, events, [this] { return m_first.Overflowed() ? Second(true) : nullptr; });
        return StreamCatalogInListOrder(path, [this] { return Second(false); });
    }

    // The scope of the pass that gave the lines; null without a path.
    const CPathScope* Scope() const { return m_secondPart ? &*m_secondPart : m_firstPart ? &*m_firstPart : nullptr; }
    // The finder that holds (or wrote) the lines.
    CStreamedFind& Finder() { return m_second ? *m_second : m_first; }

private:
    bool FewLikely() const
    {
        const CSearchFilter* filter = m_request.filter;
        return m_request.pattern.Pattern() != u"*" || (filter && !filter->IsEmpty());
    }

    // The second pass, when the first did not do.
    CCatalogEvents* Second(bool afterFirst)
    {
        if (afterFirst && m_firstPart && !m_firstPart->Found())
            return nullptr;  // nothing to print: the path is settled below
        m_notice();
        m_second.emplace(m_request.pattern, m_request.testFolders, m_request.testFiles, m_encode, m_bWhole,
                         m_request.filter, Output::direct, m_out);
        if (!m_within)
            return &*m_second;
        m_secondPart.emplace(*m_within, *m_second);
        return &*m_secondPart;
    }

    const CQdxHitsRequest& m_request;
    const std::optional<std::u16string> m_within;
    const std::function<void()>& m_notice;
    FILE* const m_out;
    const CStreamedFind::Encode m_encode;
    const bool m_bWhole;
    CStreamedFind m_first;
    std::optional<CPathScope> m_firstPart;
    std::optional<CStreamedFind> m_second;
    std::optional<CPathScope> m_secondPart;
};
}  // namespace

int StreamQdxHits(CQdxSession& session, const std::string& path, const CQdxHitsRequest& request)
{
    std::optional<std::u16string> within;
    if (request.scope)
        within = Utf8ToUtf16(*request.scope);
    // beforeHits() once, when the catalog has been read and the search's part of it found,
    // before any hit is written.
    bool noticed = false;
    const std::function<void()> notice = [&] {
        if (request.beforeHits && !noticed) {
            noticed = true;
            request.beforeHits();
        }
    };
    for (;;) {
        CHitsPass pass(session, request, within, notice);
        if (!pass.Ready()) {
            std::fprintf(session.Err(), "qdx: cannot make a temporary file: %s\n", std::strerror(errno));
            return QDX_EXIT_ERROR;
        }
        const CStreamOutcome read = pass.Read(path);
        if (read.m_status != LoadStatus::loaded)
            return session.FailReading(path, read.m_status, read.m_strMessage);
        if (const CPathScope* part = pass.Scope(); part && !part->Found()) {
            if (read.m_bEmpty || !part->NamesAFile())
                return session.Fail(TEXT_PATH_NOT_FOUND);
            within = part->FolderPath();  // the folder holding the file: read again for it
            continue;
        }
        notice();
        if (!pass.Finder().Write(session.Out())) {
            std::fprintf(session.Err(), "qdx: cannot read the temporary file: %s\n", std::strerror(errno));
            return QDX_EXIT_ERROR;
        }
        return request.anyHits || pass.Finder().Hits() != 0 ? QDX_EXIT_OK : QDX_EXIT_NO_HITS;
    }
}
