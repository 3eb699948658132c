// Writes the seed corpus of the structure-reader fuzzer into a folder: small, valid and
// nearly valid catalogs that reach every branch of the reader quickly. Made at
// build time, so no binary files live in the repository.
//
// Usage: make_fuzz_seeds DIR

#include "Archive.h"
#include "FolderInfo.h"
#include "CatalogStore.h"
#include "ExtensionBlock.h"
#include "SyntheticTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// Little-endian bytes written by hand, for files the writer would never produce.
class CBytes {
public:
    CBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_data.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    CBytes& I64(int64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_data.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        return *this;
    }
    CBytes& Units(std::u16string_view text)
    {
        for (char16_t u : text) {
            m_data.push_back(uint8_t(u));
            m_data.push_back(uint8_t(u >> 8));
        }
        return *this;
    }
    CBytes& Line(std::u16string_view text) { return Units(text).Units(u"\n"); }
    // The eleven fixed fields of a record.
    CBytes& Fixed(uint32_t attributes, uint32_t sizeLow = 0, uint32_t sizeHigh = 0)
    {
        U32(attributes);
        for (int i = 0; i < 6; ++i)
            U32(0x01D00000u + uint32_t(i));
        return U32(sizeHigh).U32(sizeLow).U32(0).U32(0);
    }
    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t> Prefix(size_t n) const
    {
        return {m_data.begin(), m_data.begin() + std::min(n, m_data.size())};
    }

private:
    std::vector<uint8_t> m_data;
};

std::string g_dir;

void Save(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = g_dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// A tree stored by the library's own writer.
void SaveTree(const std::string& name, CFolderInfo& root, const CCatalogHeader& header)
{
    const std::string path = g_dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    CArchive ar(fd, CArchive::store, path);
    StoreCatalog(ar, header, root);
    ar.Flush();
    ::close(fd);
}

// The 220-byte example catalog: one empty folder A and a 5-byte a.txt.
CBytes Example220()
{
    CBytes b;
    b.I64(1).I64(1);
    b.U32(0);
    for (int i = 0; i < 6; ++i)
        b.U32(0);
    b.U32(0).U32(5).U32(0).U32(0).Line(u"").Line(u"");
    b.I64(1).I64(1).U32(1);
    b.Fixed(0x10).Line(u"A").Line(u"").I64(0).I64(0).U32(0).U32(0);
    b.U32(1);
    b.Fixed(0x80, 5).Line(u"a.txt").Line(u"");
    return b;
}

// A folder record head: own entry, counts, N.
void FolderHead(CBytes& b, std::u16string_view name, int64_t folders, int64_t files, uint32_t n)
{
    b.Fixed(0x10).Line(name).Line(u"").I64(folders).I64(files).U32(n);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    g_dir = argv[1];
    ::mkdir(g_dir.c_str(), 0755);

    const CBytes example = Example220();
    Save("example-220", example.Data());
    Save("example-cut-in-count", example.Prefix(150));
    Save("example-cut-in-name", example.Prefix(207));
    Save("header-only", example.Prefix(16));

    // The example with an extension block after it (facts and hashes of its one file), whole,
    // cut in its sections, and with a section of a later kind.
    {
        CCatalogExtras extras;
        CVolumeFacts& facts = extras.m_facts.emplace();
        facts.Set("uuid", "0b7c5a3e-1f2d-4c6b-9a8e-5d4c3b2a1f0e");
        facts.Set("label", "写真");
        facts.Set("type", "ext4");
        extras.m_hashes.emplace().m_states = {HashState::hashed};
        extras.m_hashes->m_hashes.push_back({0x12, 0x34});
        std::vector<uint8_t> bytes;
        {
            CArchive ar(bytes);
            ar.WriteBytes(example.Data());
            WriteExtensionBlock(ar, extras);
            ar.Flush();
        }
        Save("example-220-block", bytes);
        Save("example-220-block-cut", {bytes.begin(), bytes.begin() + ptrdiff_t(bytes.size() - 20)});
        extras.m_hashes.reset();
        {
            CArchive ar(bytes);
            ar.WriteBytes(example.Data());
            WriteExtensionBlock(ar, extras);
            ar.Flush();
        }
        Save("example-220-facts", bytes);
    }

    // A generated tree with Japanese names, by the library's writer.
    CTreeShape shape;
    shape.m_entries = 120;
    shape.m_filesPerFolder = 5;
    shape.m_subFoldersPerFolder = 3;
    auto tree = MakeSyntheticTree(shape);
    SaveTree("synthetic-120", *tree, HeaderFor(*tree));

    // Names by the reader's odd rules: CR LF and CR plus any unit end a line, a line is
    // cut at 259 / 13 units (the rest goes to the next read), surrogate escapes, the
    // control pictures the scanner uses for line breaks.
    {
        CBytes b;
        b.I64(1).I64(1);
        FolderHead(b, u"", 1, 0, 1);
        b.Fixed(0x10).Units(u"crlf\r\n").Units(u"SHORT~1\r\n").I64(0).I64(1).U32(0);
        b.U32(1).Fixed(0x80, 3).Units(u"f.txt\r\n").Units(u"\r\n");
        b.U32(0);
        Save("names-crlf", b.Data());
    }
    {
        CBytes b;
        b.I64(0).I64(3);
        FolderHead(b, u"", 0, 3, 0);
        b.U32(3);
        b.Fixed(0x80, 7).Units(u"cr-then-x\rX").Line(u"");
        b.Fixed(0x80, 9).Line(std::u16string(259, u'n')).Line(std::u16string(13, u's'));
        b.Fixed(0x81, 1, 1).Line(u"\xDC80\xDCFF\x240A\x240D写真.jpg").Line(u"PHOTO~1.JPG");
        Save("names-limits", b.Data());
    }
    {
        CBytes b;  // a line longer than 259 units: the tail is read as the short name and beyond
        b.I64(0).I64(1);
        FolderHead(b, u"", 0, 1, 0);
        b.U32(1).Fixed(0x80).Line(std::u16string(300, u'L')).Line(u"");
        Save("name-too-long", b.Data());
    }
    // Counts that lie: a folder claiming 2^32-1 children, a file list claiming 2^32-1 files.
    {
        CBytes b;
        b.I64(-1).I64(INT64_MAX);
        FolderHead(b, u"", -1, INT64_MIN, 0xFFFFFFFFu);
        FolderHead(b, u"x", 0, 0, 0);
        b.U32(0xFFFFFFFFu).Fixed(0x80).Line(u"f").Line(u"");
        Save("counts-lie", b.Data());
    }
    // Deep nesting, 3,000 levels (the fuzzer's inputs are capped at 256 KiB).
    {
        CBytes b;
        const int depth = 3000;
        b.I64(depth).I64(1);
        FolderHead(b, u"", depth, 0, 1);
        for (int i = 0; i < depth; ++i)
            FolderHead(b, u"d", depth - 1 - i, 0, i + 1 < depth ? 1 : 0);
        b.U32(1).Fixed(0x80, 42).Line(u"leaf").Line(u"");
        for (int i = 0; i < depth; ++i)
            b.U32(0);
        Save("deep-3000", b.Data());
        Save("deep-3000-cut", b.Prefix(b.Data().size() / 2));
    }
    return 0;
}
