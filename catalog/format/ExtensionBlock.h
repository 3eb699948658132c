#pragma once
// The extension block: what a catalog holds after its tree (CatalogExtras.h), as bytes.
// A reader of the tree alone stops where the tree ends and never sees it; docs/FORMAT.md
// gives every field.
//
// The block is a header (magic, version, where the tree ended, its own checksum), then
// sections, each with its kind, its length and an XXH3-64 checksum of the section, then a
// fixed trailer at the file's very end (the block's length and a magic), so that a reader
// that wants only the facts finds the block from the end without reading the tree.
//
// Reading is total: any bytes give either the extras or a verdict that the block is
// damaged, never a crash, a hang or an allocation that the bytes present cannot back. A
// section of a kind this reader does not know, and what a newer minor version adds at the
// end of a section it knows, are skipped. Nothing of a damaged block is used.

#include "CatalogExtras.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class CArchive;

inline constexpr size_t BLOCK_HEADER_BYTES = 32;
inline constexpr size_t BLOCK_TRAILER_BYTES = 16;
inline constexpr size_t SECTION_HEAD_BYTES = 16;     // kind, reserved word, length
inline constexpr size_t SECTION_CHECKSUM_BYTES = 8;  // after the section's contents
inline constexpr uint16_t BLOCK_MAJOR_VERSION = 1;
inline constexpr uint16_t BLOCK_MINOR_VERSION = 0;
// A volume facts section longer than this, or with more facts, is no writer's: the block is
// damaged. (A save records a few dozen; a count of empty facts would otherwise cost ten times
// its bytes in memory.)
inline constexpr uint64_t MAX_FACTS_BYTES = uint64_t{1} << 20;
inline constexpr uint32_t MAX_FACT_FIELDS = 1024;

enum class BlockSection : uint32_t {
    volumeFacts = 1,
    contentHashes = 2,
};

// Appends the block for extras at the archive's end (where the tree ended). Throws what the
// archive throws, and std::logic_error when the hashes do not match their states.
void WriteExtensionBlock(CArchive& ar, const CCatalogExtras& extras);

// What a read of the block found.
enum class BlockVerdict {
    absent,   // nothing after the tree
    intact,   // read; its extras hold what it has
    damaged,  // bytes after the tree that are no intact block: nothing of them is used
    newer,    // a block of a newer major version, which this reader cannot read
};

// How much of the hash section to read. facts: the hash section is skipped unread (a
// reader from the end that wants only the facts); coverage: it is read and checked and its
// states counted, the hashes not kept (the viewer's load); hashes: all of it is kept.
enum class ExtrasWanted { none, facts, coverage, hashes };

// The hash section's counts and where it lies in the file.
struct CHashCoverage {
    uint64_t m_nFiles = 0;  // file records with a state
    uint64_t m_nHashed = 0;
    uint64_t m_nUnreadable = 0;
    uint64_t m_nChanged = 0;
    uint64_t m_nAt = 0;     // where the section begins (its head)
    uint64_t m_nBytes = 0;  // its length, head and checksum included
};

struct CBlockContents {
    BlockVerdict m_verdict = BlockVerdict::absent;
    CCatalogExtras m_extras;                  // only what an intact block holds
    std::optional<CHashCoverage> m_coverage;  // an intact block's hash section, when read
};

// The warning for a verdict that keeps the extras out of use; empty for absent and intact.
std::u16string_view BlockWarningText(BlockVerdict verdict);

// Where a block's bytes come from: a file read with pread, or bytes in memory.
class CBlockSource {
public:
    virtual ~CBlockSource() = default;
    // All of the source's bytes.
    virtual uint64_t Length() const = 0;
    // Reads size bytes at at; false when they are not all there or the read fails.
    virtual bool Read(uint64_t at, uint8_t* data, size_t size) = 0;
};

class CMemoryBlockSource final : public CBlockSource {
public:
    explicit CMemoryBlockSource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Length() const override { return m_bytes.size(); }
    bool Read(uint64_t at, uint8_t* data, size_t size) override;

private:
    std::span<const uint8_t> m_bytes;
};

// A file's bytes through pread (fd not owned). A read that the system refuses is a damaged
// block, not a failed load: the tree was read. stop (optional): once set, the next read
// throws CCancelledException.
class CFileBlockSource final : public CBlockSource {
public:
    CFileBlockSource(int fd, uint64_t length, const std::atomic<bool>* stop = nullptr)
        : m_fd(fd), m_nLength(length), m_pStop(stop)
    {}
    uint64_t Length() const override { return m_nLength; }
    bool Read(uint64_t at, uint8_t* data, size_t size) override;

private:
    int m_fd;
    uint64_t m_nLength;
    const std::atomic<bool>* m_pStop;
};

// The block after a tree that ended at treeEnd: absent when the source ends there.
// files: the tree's file records, which a hash section must have a state for each of.
CBlockContents ReadExtensionBlock(CBlockSource& source, uint64_t treeEnd, uint64_t files, ExtrasWanted wanted);
// The block found from the source's end, the tree not read: the trailer, then the block
// (with facts wanted, two reads for a block whose facts come first, as a writer's do).
// absent when the source does not end in a trailer's magic.
CBlockContents ReadExtensionBlockFromEnd(CBlockSource& source, ExtrasWanted wanted);
// The bytes a stream's copy keeps for a block after the longest tree its header allows:
// a hash section for every file, and facts of a few kilobytes (a save's are less than
// one). A block beyond that is cut, and read as damaged; the tree is not.
uint64_t StreamBlockAllowance(uint64_t files);

// Where the tree ends when the bytes end in a block whose trailer and header agree (the
// sections unread): the length of a catalog without its block.
std::optional<uint64_t> TreeEndBeforeBlock(CBlockSource& source);
