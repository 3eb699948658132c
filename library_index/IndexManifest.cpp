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

#include <cerrno>
#include <cstring>

namespace {

constexpr char MAGIC[8] = {'Q', 'R', 'N', 'X', 'M', 'A', 'N', '1'};
constexpr size_t MAX_MANIFEST_BYTES = 256u << 20;

CFileIdentity FromStat(const struct stat& st)
{
    CFileIdentity id;
    id.m_size = uint64_t(st.st_size);
    id.m_device = uint64_t(st.st_dev);
    id.m_inode = uint64_t(st.st_ino);
    id.m_modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.m_changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

void PutBytes(std::string& out, const std::string& bytes)
{
    AppendU64(out, bytes.size());
    out += bytes;
}
void PutIdentity(std::string& out, const CFileIdentity& id)
{
    for (const uint64_t v : {id.m_size, id.m_device, id.m_inode, uint64_t(id.m_modifiedNs), uint64_t(id.m_changedNs)})
        AppendU64(out, v);
}

// Reads from a byte range; every read checked against its end.
class CReader {
public:
    CReader(const std::string& data, size_t end) : m_data(data), m_end(end) {}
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
    size_t m_at = 8;
};

}  // namespace

bool IdentityOfPath(const std::string& path, CFileIdentity& identity)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity = FromStat(st);
    return true;
}

bool IdentityOfDescriptor(int fd, CFileIdentity& identity)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity = FromStat(st);
    return true;
}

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
    manifest.m_entries.clear();
    int ignored;
    int& why = error ? *error : ignored;
    const int fd = OpenRegularFile(ManifestPath(indexFolder), why);
    if (fd < 0)
        return false;
    why = 0;
    std::string data;
    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0 && data.size() <= MAX_MANIFEST_BYTES) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = errno;
            break;
        }
        data.append(buffer, size_t(n));
    }
    ::close(fd);
    if (n < 0 || data.size() < 16 || data.size() > MAX_MANIFEST_BYTES || std::memcmp(data.data(), MAGIC, 8) != 0)
        return false;
    const size_t end = data.size() - 8;
    const uint64_t stored = GetU64(reinterpret_cast<const unsigned char*>(data.data()) + end);
    if (stored != ContentHash(data.data(), end))
        return false;
    CReader r(data, end);
    uint64_t count;
    if (!r.U64(count) || count > end / 16)
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        CManifestEntry e;
        uint64_t id;
        if (!r.U64(id) || !r.Bytes(e.m_strCatalogPath) || !r.Identity(e.m_catalog) || !r.Bytes(e.m_strPartName) ||
            !r.Identity(e.m_part) || !r.U64(e.m_signature) || e.m_strPartName.find('/') != std::string::npos) {
            manifest.m_entries.clear();
            return false;
        }
        e.m_catalogId = int64_t(id);
        manifest.m_entries.push_back(std::move(e));
    }
    if (!r.AtEnd()) {
        manifest.m_entries.clear();
        return false;
    }
    return true;
}

void WriteManifest(const std::string& indexFolder, const CManifest& manifest)
{
    std::string data(MAGIC, 8);
    AppendU64(data, manifest.m_entries.size());
    for (const CManifestEntry& e : manifest.m_entries) {
        AppendU64(data, uint64_t(e.m_catalogId));
        PutBytes(data, e.m_strCatalogPath);
        PutIdentity(data, e.m_catalog);
        PutBytes(data, e.m_strPartName);
        PutIdentity(data, e.m_part);
        AppendU64(data, e.m_signature);
    }
    AppendU64(data, ContentHash(data.data(), data.size()));
    const std::string path = ManifestPath(indexFolder);
    CAtomicFile file(path);
    WriteAll(file.Descriptor(), path, data.data(), data.size());
    file.Commit();
}
