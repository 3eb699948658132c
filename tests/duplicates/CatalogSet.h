#pragma once
// The catalog sets of the duplicates tests: each catalog's tree and hashes as a model in
// memory, how each is listed in the question (its own file, the same file again by another
// path or label, or a file that is missing or no catalog), stored as real catalog files; and
// a random set drawn from small pools, so that every kind of collision happens (one name of
// two sizes, one size of two names, one name, size and time of two hashes, one hash of two
// sizes or names, empty files, reparse points, files a hashed save could not hash).

#include "CatalogExtras.h"
#include "FindData.h"
#include "KeyCatalog.h"
#include "TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dupestest {

struct MFile {
    std::u16string m_name;
    uint64_t m_size = 0;
    uint64_t m_time = 0;  // FILETIME's value
    uint32_t m_attributes = FILE_ATTRIBUTE_NORMAL;
    HashState m_state = HashState::none;  // as the hash section says, when it has one
    uint8_t m_hash = 1;                   // which hash it holds when hashed (HashOf)
};

struct MFolder {
    std::u16string m_name;
    std::vector<MFolder> m_folders;  // in stored order
    std::vector<MFile> m_files;
};

// What follows a catalog's tree.
enum class BlockKind : uint8_t {
    bare,           // nothing
    factsOnly,      // an intact block without a hash section
    hashes,         // an intact block with every file's hash state
    damagedHashes,  // the same with one byte of its hash section changed: nothing of it is used
};

struct MTree {
    MFolder m_root;
    BlockKind m_block = BlockKind::bare;
};

// How a catalog is named in the question.
enum class Listing : uint8_t {
    stored,     // its own file: m_tree
    samePath,   // listing m_of's path again
    respelled,  // listing m_of's path written another way ("dir/./c.qdx")
    symlink,    // a symbolic link to listing m_of's file
    hardLink,   // a hard link to it
    missing,    // a path where there is no file
    cutShort,   // a catalog cut inside its tree
    text,       // a text file named .qdx
    emptyFile,  // a file of no bytes: an empty catalog, no problem
};

struct MListing {
    Listing m_how = Listing::stored;
    uint32_t m_of = 0;  // for samePath and the links: a stored listing
    MTree m_tree;       // for stored
    std::u16string m_label;
};

struct MCatalogSet {
    std::vector<MListing> m_listings;

    bool IsProblem(uint32_t i) const;
    // The stored listing whose file listing i names (i itself when stored); for problems i.
    uint32_t FileOf(uint32_t i) const;
    // The first listing naming the same file as i: the one its files are counted for.
    uint32_t FirstOf(uint32_t i) const;
    const MTree& TreeOf(uint32_t i) const { return m_listings[FileOf(i)].m_tree; }
};

// A catalog's files in its order of file records (a folder's files after everything below
// its subfolders), each with its folder's path ("\\" for the top).
struct MRecord {
    std::u16string m_folder;
    const MFile* m_pFile = nullptr;
};
std::vector<MRecord> RecordOrder(const MFolder& root);

// The 128-bit hash a model file's m_hash stands for. 1, 2 and 3 agree pairwise in one half
// of the bytes, so a comparison of half the hash is caught.
CContentHashes::Hash HashOf(uint8_t which);

// Writes every listing into dir: the catalogs to ask about, in the set's order.
std::vector<CKeyCatalog> StoreSet(const MCatalogSet& set, const CTempDir& dir);

// A random set of two to four catalogs of a few dozen files each, with sometimes another
// name for one of them and a catalog that cannot be read.
MCatalogSet RandomSet(uint32_t seed);

// The set as text, for a failure's message.
std::string DescribeSet(const MCatalogSet& set);

}  // namespace dupestest
