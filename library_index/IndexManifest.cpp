#include "IndexManifest.h"

#include "ArchiveException.h"
#include "AtomicFile.h"
#include "ContentHash.h"
#include "LittleEndian.h"
#include "RegularFile.h"
#include "WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The layout with the summary: the magic, the head's length (up to its checksum's end), the
// entries, the summary's shift (0: no rows), the head's checksum; then the rows.
constexpr char MAGIC[8] = {'Q', 'R', 'N', 'X', 'M', 'A', 'N', '2'};
// The layout before it: the magic, the entries, their checksum, nothing after.
constexpr char MAGIC_WITHOUT_SUMMARY[8] = {'Q', 'R', 'N', 'X', 'M', 'A', 'N', '1'};
constexpr size_t MAX_MANIFEST_BYTES = 256u << 20;
// The summary's rows: about twice as many as the largest part has keys, so that a key a
// catalog lacks finds its bit set about one time in five (a pattern of several keys seldom
// passes all), within bounds that keep the file small for few keys and many.
constexpr unsigned MIN_SUMMARY_SHIFT = 10;
constexpr unsigned MAX_SUMMARY_SHIFT = 18;
constexpr uint64_t ROW_SEED = 0x5a3b1e07c4d2f961ull;

// The row of key in a summary of 2^shift rows.
uint64_t SummaryRow(uint32_t key, unsigned shift) { return (uint64_t(key) * 0x9E3779B97F4A7C15ull) >> (64 - shift); }

// A row's words (one bit per entry) and then its checksum, which names the row too, so that
// a row read from another place does not add up.
size_t RowWords(size_t entries) { return (entries + 63) / 64 + 1; }
uint64_t RowHash(const unsigned char* words, size_t bytes, uint64_t row)
{
    return ContentHash(words, bytes, ROW_SEED ^ row);
}

void PutBytes(std::string& out, const std::string& bytes)
{
    AppendU64(out, bytes.size());
    out += bytes;
}
void PutIdentity(std::string& out, const CFileIdentity& id)
{
    // CReader::Identity reads these five values back in this order.
    for (const uint64_t v : {id.m_size, id.m_device, id.m_inode, uint64_t(id.m_modifiedNs), uint64_t(id.m_changedNs)})
        AppendU64(out, v);
}

// Reads from a byte range; every read checked against its end.
class CReader {
public:
    CReader(const std::string& data, size_t at, size_t end) : m_data(data), m_end(end), m_at(at) {}
    bool U64(uint64_t& v)
    {
        if (m_end - m_at < 8)
            return false;
        v = GetU64(reinterpret_cast<const unsigned char*>(m_data.data()) + m_at);
        m_at += 8;
        return true;
    }
    bool Bytes(std::string& out)
    {
        uint64_t n;
        if (!U64(n) || n > m_end - m_at)
            return false;
        out.assign(m_data, m_at, size_t(n));
        m_at += size_t(n);
        return true;
    }
    bool Identity(CFileIdentity& id)
    {
        uint64_t m, c;
        if (!U64(id.m_size) || !U64(id.m_device) || !U64(id.m_inode) || !U64(m) || !U64(c))
            return false;
        id.m_modifiedNs = int64_t(m);
        id.m_changedNs = int64_t(c);
        return true;
    }
    bool AtEnd() const { return m_at == m_end; }

private:
    const std::string& m_data;
    size_t m_end;
    size_t m_at;
};

// Reads size bytes at offset into out; false on a read error (errno says it) or when the
// file ends before (errno 0).
bool ReadAt(int fd, uint64_t offset, size_t size, std::string& out)
{
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = 0;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The entries of data from at to end (count first). False when they do not add up.
bool ParseEntries(const std::string& data, size_t at, size_t end, CManifest& manifest, uint64_t* shift)
{
    CReader r(data, at, end);
    uint64_t count;
    if (!r.U64(count) || count > end / 16)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        CManifestEntry e;
        uint64_t id;
        if (!r.U64(id) || !r.Bytes(e.m_strCatalogPath) || !r.Identity(e.m_catalog) || !r.Bytes(e.m_strPartName) ||
            !r.Identity(e.m_part) || !r.U64(e.m_signature) || e.m_strPartName.find('/') != std::string::npos)
            return false;
        e.m_catalogId = int64_t(id);
        manifest.m_entries.push_back(std::move(e));
    }
    return (!shift || r.U64(*shift)) && r.AtEnd();
}

// A manifest of the layout before the summary: all of it is the entries and their checksum.
bool ReadWithoutSummary(int fd, const struct stat& st, CManifest& manifest, int& why)
{
    std::string data;
    if (uint64_t(st.st_size) > MAX_MANIFEST_BYTES)
        return false;
    if (!ReadAt(fd, 0, size_t(st.st_size), data)) {
        why = errno;
        return false;
    }
    const size_t end = data.size() - 8;  // at least 16 bytes were read before
    return GetU64(reinterpret_cast<const unsigned char*>(data.data()) + end) == ContentHash(data.data(), end) &&
           ParseEntries(data, 8, end, manifest, nullptr);
}

// The head (entries and shift) of a manifest with the summary; the rows are left in the file.
bool ReadWithSummary(int fd, const struct stat& st, const std::string& start, CManifest& manifest, int& why)
{
    const uint64_t headLength = GetU64(reinterpret_cast<const unsigned char*>(start.data()) + 8);
    std::string head;
    if (headLength < 32 || headLength > MAX_MANIFEST_BYTES || headLength > uint64_t(st.st_size))
        return false;
    if (!ReadAt(fd, 0, size_t(headLength), head)) {
        why = errno;
        return false;
    }
    const size_t end = head.size() - 8;
    uint64_t shift = 0;
    if (GetU64(reinterpret_cast<const unsigned char*>(head.data()) + end) != ContentHash(head.data(), end) ||
        !ParseEntries(head, 16, end, manifest, &shift))
        return false;
    // Rows that do not fill the rest of the file exactly are not used: the entries still are.
    const size_t rowBytes = 8 * RowWords(manifest.m_entries.size());
    if (shift >= MIN_SUMMARY_SHIFT && shift <= MAX_SUMMARY_SHIFT &&
        uint64_t(st.st_size) - headLength == (uint64_t(1) << shift) * rowBytes)
        manifest.m_summary.Take(fd, headLength, unsigned(shift), manifest.m_entries.size());
    return true;
}

// The summary's rows of manifest's entries: a bit for each entry whose part holds a key of
// the row; every bit of an entry whose keys are not known. Each row's checksum after it.
std::string SummaryRows(const CManifest& manifest, unsigned shift)
{
    const size_t words = RowWords(manifest.m_entries.size());
    const size_t rows = size_t(1) << shift;
    std::vector<uint64_t> bits(rows * words, 0);
    for (size_t i = 0; i < manifest.m_entries.size(); ++i) {
        const uint64_t bit = uint64_t(1) << (i % 64);
        const std::vector<uint32_t>& keys = manifest.m_entries[i].m_keys;
        if (keys.empty()) {
            for (size_t r = 0; r < rows; ++r)
                bits[r * words + i / 64] |= bit;
        }
        for (const uint32_t key : keys)
            bits[size_t(SummaryRow(key, shift)) * words + i / 64] |= bit;
    }
    std::string out;
    out.reserve(rows * words * 8);
    for (size_t r = 0; r < rows; ++r) {
        const size_t at = out.size();
        for (size_t w = 0; w + 1 < words; ++w)
            AppendU64(out, bits[r * words + w]);
        AppendU64(out, RowHash(reinterpret_cast<const unsigned char*>(out.data()) + at, out.size() - at, r));
    }
    return out;
}

// Rows enough for the largest part's keys (none without entries).
unsigned SummaryShift(const CManifest& manifest)
{
    if (manifest.m_entries.empty())
        return 0;
    size_t most = 0;
    for (const CManifestEntry& e : manifest.m_entries)
        most = std::max(most, e.m_keys.size());
    unsigned shift = MIN_SUMMARY_SHIFT;
    while (shift < MAX_SUMMARY_SHIFT && (uint64_t(1) << shift) < 2 * uint64_t(most))
        ++shift;
    return shift;
}

}  // namespace

bool IdentityOfPath(const std::string& path, CFileIdentity& identity)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity = FileIdentityOf(st);
    return true;
}

bool IdentityOfDescriptor(int fd, CFileIdentity& identity)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity = FileIdentityOf(st);
    return true;
}

CKeySummary::~CKeySummary() { Close(); }

CKeySummary::CKeySummary(CKeySummary&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_rowsAt(other.m_rowsAt), m_shift(other.m_shift), m_entries(other.m_entries)
{}

CKeySummary& CKeySummary::operator=(CKeySummary&& other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_rowsAt = other.m_rowsAt;
        m_shift = other.m_shift;
        m_entries = other.m_entries;
    }
    return *this;
}

void CKeySummary::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CKeySummary::Take(int fd, uint64_t rowsAt, unsigned shift, size_t entries)
{
    Close();
    m_fd = fd;
    m_rowsAt = rowsAt;
    m_shift = shift;
    m_entries = entries;
}

std::optional<std::vector<bool>> CKeySummary::MayHoldAll(const std::vector<uint32_t>& keys) const
{
    if (m_fd < 0 || keys.empty())
        return std::nullopt;
    const size_t words = RowWords(m_entries);
    std::vector<uint64_t> all(words - 1, ~uint64_t(0));
    std::vector<uint64_t> rows;
    rows.reserve(keys.size());
    for (const uint32_t key : keys)
        rows.push_back(SummaryRow(key, m_shift));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string bytes;
    for (const uint64_t r : rows) {
        if (!ReadAt(m_fd, m_rowsAt + r * words * 8, words * 8, bytes))
            return std::nullopt;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        if (GetU64(p + (words - 1) * 8) != RowHash(p, (words - 1) * 8, r))
            return std::nullopt;
        for (size_t w = 0; w + 1 < words; ++w)
            all[w] &= GetU64(p + 8 * w);
    }
    std::vector<bool> may(m_entries);
    for (size_t i = 0; i < m_entries; ++i)
        may[i] = (all[i / 64] >> (i % 64) & 1) != 0;
    return may;
}

bool CKeySummary::RowsAddUp() const
{
    if (m_fd < 0)
        return false;
    const size_t rowBytes = 8 * RowWords(m_entries);
    const uint64_t rows = uint64_t(1) << m_shift;
    const uint64_t perRead = std::max<uint64_t>(1, (1u << 20) / rowBytes);
    std::string bytes;
    for (uint64_t first = 0; first < rows; first += perRead) {
        const uint64_t count = std::min(perRead, rows - first);
        if (!ReadAt(m_fd, m_rowsAt + first * rowBytes, size_t(count * rowBytes), bytes))
            return false;
        for (uint64_t r = 0; r < count; ++r) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + r * rowBytes;
            if (GetU64(p + rowBytes - 8) != RowHash(p, rowBytes - 8, first + r))
                return false;
        }
    }
    return true;
}

// A linear search that returns the first match. The pointer goes into m_entries and is valid only
// until that vector changes.
const CManifestEntry* CManifest::Find(int64_t catalogId) const
{
    for (const CManifestEntry& e : m_entries) {
        if (e.m_catalogId == catalogId)
            return &e;
    }
    return nullptr;
}

std::string ManifestPath(const std::string& indexFolder) { return indexFolder + "/manifest"; }

bool ReadManifest(const std::string& indexFolder, CManifest& manifest, int* error)
{
    manifest = CManifest();
    int ignored;
    int& why = error ? *error : ignored;
    struct stat st;
    const int fd = OpenRegularFile(ManifestPath(indexFolder), why, &st);
    if (fd < 0)
        return false;
    why = 0;
    std::string start;
    bool read = false;
    if (!ReadAt(fd, 0, 16, start))
        why = errno;
    else if (std::memcmp(start.data(), MAGIC, 8) == 0)
        read = ReadWithSummary(fd, st, start, manifest, why);
    else if (std::memcmp(start.data(), MAGIC_WITHOUT_SUMMARY, 8) == 0)
        read = manifest.m_bEarlierLayout = ReadWithoutSummary(fd, st, manifest, why);
    if (!manifest.m_summary.Present())
        ::close(fd);  // else the summary has it, for its rows
    if (!read)
        manifest = CManifest();
    return read;
}

void WriteManifest(const std::string& indexFolder, const CManifest& manifest)
{
    std::string data(MAGIC, 8);
    AppendU64(data, 0);  // the head's length, known at its end
    AppendU64(data, manifest.m_entries.size());
    for (const CManifestEntry& e : manifest.m_entries) {
        AppendU64(data, uint64_t(e.m_catalogId));
        PutBytes(data, e.m_strCatalogPath);
        PutIdentity(data, e.m_catalog);
        PutBytes(data, e.m_strPartName);
        PutIdentity(data, e.m_part);
        AppendU64(data, e.m_signature);
    }
    const unsigned shift = SummaryShift(manifest);
    AppendU64(data, shift);
    PutU64(reinterpret_cast<unsigned char*>(data.data()) + 8, data.size() + 8);
    AppendU64(data, ContentHash(data.data(), data.size()));
    if (shift != 0)
        data += SummaryRows(manifest, shift);
    const std::string path = ManifestPath(indexFolder);
    CAtomicFile file(path);
    WriteAll(file.Descriptor(), path, data.data(), data.size());
    file.Commit();
}
