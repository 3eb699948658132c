/*
 * Turns model catalogs held in memory into real catalog files, draws random sets of them from a
 * seed, and prints a set as text. RandomSet makes the model, StoreSet writes it into a directory
 * and returns the paths and labels to ask about, and the index of a listing stays the same in
 * both. The order of file records ties the parts together: the tree is built with subfolders
 * before files, and the hash states are written in that same order. Listings that name another
 * listing's file refer to it by index, so every insertion into a set has to correct those indexes.
 */
#include "CatalogSet.h"

#include "Archive.h"
#include "CatalogStore.h"
#include "ExtensionBlock.h"
#include "NameCodec.h"
#include "TestTree.h"

#include <unistd.h>

#include <random>
#include <stdexcept>

namespace dupestest {

// An empty file is not among the problems: it counts as a readable catalog that holds nothing.
bool MCatalogSet::IsProblem(uint32_t i) const
{
    const Listing how = m_listings[i].m_how;
    return how == Listing::missing || how == Listing::cutShort || how == Listing::text;
}

// One step is enough, because m_of names a stored listing and not another alias. For the other
// kinds m_of means nothing and must not be followed.
uint32_t MCatalogSet::FileOf(uint32_t i) const
{
    const Listing how = m_listings[i].m_how;
    return how == Listing::samePath || how == Listing::respelled || how == Listing::symlink || how == Listing::hardLink
               ? m_listings[i].m_of
               : i;
}

// An alias may stand before its file: with a symlink at 0 to the stored listing 2, FirstOf(2) is
// 0, so the files count for listing 0. The scan runs from the front, and i itself is the answer
// when nothing earlier names the same file.
uint32_t MCatalogSet::FirstOf(uint32_t i) const
{
    if (IsProblem(i))
        return i;
    for (uint32_t j = 0; j < i; ++j)
        if (!IsProblem(j) && FileOf(j) == FileOf(i))
            return j;
    return i;
}

namespace {

// The records point into the model's own vectors, so the model has to outlive them and must not be
// changed while they are in use. The top path already ends in a backslash, hence the test that
// avoids a doubled one.
void AddRecords(const MFolder& folder, const std::u16string& path, std::vector<MRecord>& out)
{
    for (const MFolder& sub : folder.m_folders)
        AddRecords(sub, (path == u"\\" ? path : path + u"\\") + sub.m_name, out);
    for (const MFile& file : folder.m_files)
        out.push_back({path, &file});
}

}  // namespace

std::vector<MRecord> RecordOrder(const MFolder& root)
{
    std::vector<MRecord> records;
    AddRecords(root, u"\\", records);
    return records;
}

// All bytes are alike but the first and the last: 1 gives 0 and 1, 2 gives 1 and 0, 3 gives 1 and
// 1. So 3 shares its first byte with 2 and its last byte with 1, and comparing just one end of the
// hash would take different contents for the same.
CContentHashes::Hash HashOf(uint8_t which)
{
    CContentHashes::Hash hash{};
    hash.fill(0x5A);
    hash[0] = uint8_t(which >> 1);
    hash[15] = uint8_t(which & 1);
    return hash;
}

namespace {

// Siblings are added in the model's order, subfolders first, as in AddRecords. HashesOf relies on
// this, since a hash state is matched to its file by position alone.
void AddToTree(testtree::CTestTree& tree, CFolderInfo& folder, const MFolder& model)
{
    for (const MFolder& sub : model.m_folders)
        AddToTree(tree, tree.AddFolder(folder, sub.m_name), sub);
    for (const MFile& file : model.m_files)
        tree.AddFile(folder, file.m_name, file.m_size, file.m_time).m_findData.dwFileAttributes = file.m_attributes;
}

// The two lists differ in length: there is a state for each file but a hash for hashed files only.
// States hashed, unreadable, hashed go with two hashes, the second belonging to the third file.
CContentHashes HashesOf(const MFolder& root)
{
    CContentHashes hashes;
    for (const MRecord& r : RecordOrder(root)) {
        hashes.m_states.push_back(r.m_pFile->m_state);
        if (r.m_pFile->m_state == HashState::hashed)
            hashes.m_hashes.push_back(HashOf(r.m_pFile->m_hash));
    }
    return hashes;
}

// The tree's bytes, written in memory: a catalog file is written with a plain write, as
// the tests need no fsync of hundreds of small files.
std::string TreeBytes(const MTree& model)
{
    testtree::CTestTree tree;
    AddToTree(tree, tree.Root(), model.m_root);
    const int64_t files = int64_t(RecordOrder(model.m_root).size());
    std::vector<uint8_t> bytes;
    {
        // The inner scope ends the archive, after its flush, before bytes is read.
        CArchive ar(bytes);
        StoreCatalog(ar, {tree.Root().m_folderCount, files}, tree.Root());
        ar.Flush();
    }
    return {bytes.begin(), bytes.end()};
}

void StoreTree(const MTree& model, const std::string& path)
{
    const std::string tree = TreeBytes(model);
    // A bare catalog ends with its tree, so no block is written at all, not even an empty one.
    if (model.m_block == BlockKind::bare) {
        WriteFileBytes(path, tree);
        return;
    }
    CCatalogExtras extras;
    // One fact is set for every kind that has a block, so factsOnly differs from hashes just by
    // the missing hash section.
    extras.m_facts.emplace().Set(std::string(VOLUME_LABEL), "test");
    if (model.m_block != BlockKind::factsOnly)
        extras.m_hashes = HashesOf(model.m_root);
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteBytes({reinterpret_cast<const uint8_t*>(tree.data()), tree.size()});
        WriteExtensionBlock(ar, extras);
        ar.Flush();
    }
    // The hash section comes last: 30 bytes from the end lies inside its contents.
    if (model.m_block == BlockKind::damagedHashes)
        bytes[bytes.size() - 30] ^= 0x40;
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::string OwnPath(const CTempDir& dir, uint32_t i) { return dir / ("c" + std::to_string(i) + ".qdx"); }

}  // namespace

std::vector<CKeyCatalog> StoreSet(const MCatalogSet& set, const CTempDir& dir)
{
    std::vector<CKeyCatalog> catalogs;
    for (uint32_t i = 0; i < set.m_listings.size(); ++i) {
        const MListing& l = set.m_listings[i];
        std::string path = OwnPath(dir, i);
        switch (l.m_how) {
        case Listing::stored:
            StoreTree(l.m_tree, path);
            break;
        case Listing::samePath:
            // Nothing is written here: the catalog list simply holds the same path a second time.
            path = OwnPath(dir, l.m_of);
            break;
        case Listing::respelled:
            // The "/./" leaves the file the same but makes the path a different string, so
            // comparing paths as text would not notice the repeat.
            path = dir.Path() + "/./c" + std::to_string(l.m_of) + ".qdx";
            break;
        case Listing::symlink:
            path = dir / ("link" + std::to_string(i) + ".qdx");
            // A symbolic link may be made before its target exists, so the order of the listings
            // does not matter here, unlike for a hard link.
            if (::symlink(OwnPath(dir, l.m_of).c_str(), path.c_str()) != 0)
                throw std::runtime_error("symlink");
            break;
        case Listing::hardLink:
            path = dir / ("hard" + std::to_string(i) + ".qdx");
            break;  // linked below, once its target is stored
        case Listing::missing:
            break;
        // Half of the tree's bytes are kept, so the file starts like a catalog and ends too early.
        case Listing::cutShort: {
            const std::string tree = TreeBytes(l.m_tree);
            WriteFileBytes(path, tree.substr(0, tree.size() / 2));
            break;
        }
        case Listing::emptyFile:
            WriteFileBytes(path, "");
            break;
        case Listing::text:
            WriteFileBytes(path,
                           "# これはカタログではありません\nfolder: \\Photos\nfiles: 12\n"
                           "a.txt\t100\nb.jpg\t4096\nc.doc\t7\n");
            break;
        }
        // Problem listings are pushed too, which keeps the index in catalogs equal to the index in
        // the set.
        catalogs.push_back({path, l.m_label});
    }
    // link() needs an existing target, and a hard link may be listed before its file, so this pass
    // runs after every stored catalog is written.
    for (uint32_t i = 0; i < set.m_listings.size(); ++i)
        if (set.m_listings[i].m_how == Listing::hardLink &&
            ::link(OwnPath(dir, set.m_listings[i].m_of).c_str(), catalogs[i].m_strPath.c_str()) != 0)
            throw std::runtime_error("link");
    return catalogs;
}

namespace {

constexpr uint64_t T0 = 133000000000000000ull;

// Small pools: names that differ only in case, a name with a folder's name, one beyond
// U+FFFF and one holding a byte that is no UTF-8 (a lone surrogate); sizes and times that
// differ in their high 32 bits only, times a second and ten minutes apart.
const std::u16string NAMES[] = {u"a.txt", u"A.txt", u"b.jpg",          u"写真.png",
                                u"Docs",  u"c",     u"\U0001F600.png", std::u16string{u'n', char16_t(0xDC80)}};
const std::u16string FOLDER_NAMES[] = {u"Docs", u"docs", u"写真", u"a.txt", u"Old"};
const uint64_t SIZES[] = {0, 1, 7, 4096, (1ull << 32) + 4096, 5000000000ull};
const uint64_t TIMES[] = {T0, T0 + 10000000, T0 + 6000000000ull, T0 + (1ull << 32)};

// All choices of a set come from one engine, in a fixed order, so a seed gives the same set again.
// The values are cut down by a plain remainder, since the standard fixes the numbers of mt19937
// but not those of its distributions. Adding or moving a draw changes the sets of all seeds.
class CRandom {
public:
    explicit CRandom(uint32_t seed) : m_engine(seed) {}
    // n must not be 0, as it is the divisor.
    uint32_t Below(uint32_t n) { return uint32_t(m_engine() % n); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    template <typename T, size_t N> const T& Pick(const T (&pool)[N]) { return pool[Below(N)]; }

private:
    std::mt19937 m_engine;
};

// Names in one folder are distinct, as on a disk (they may differ in case only).
bool HasEntry(const MFolder& folder, std::u16string_view name)
{
    for (const MFolder& sub : folder.m_folders)
        if (sub.m_name == name)
            return true;
    for (const MFile& file : folder.m_files)
        if (file.m_name == name)
            return true;
    return false;
}

// Draws up to three folders at the top and up to two on the next two levels; the third level below
// the top gets none. A name already taken is skipped, not drawn again, so there may be fewer.
void AddFolders(CRandom& rnd, MFolder& folder, int depth, std::vector<MFolder*>& all)
{
    const uint32_t count = depth >= 3 ? 0 : rnd.Below(depth == 0 ? 4 : 3);
    for (uint32_t i = 0; i < count; ++i) {
        const std::u16string& name = rnd.Pick(FOLDER_NAMES);
        if (!HasEntry(folder, name))
            folder.m_folders.push_back({name, {}, {}});
    }
    // The recursion starts only when this folder's list is complete: a later push_back could move
    // the subfolders and leave the pointers in all dangling.
    for (MFolder& sub : folder.m_folders)
        AddFolders(rnd, sub, depth + 1, all);
    // Each folder adds itself, so all holds at least the top folder and a file can be placed even
    // when no subfolder was drawn.
    all.push_back(&folder);
}

MFile RandomFile(CRandom& rnd, bool hashedSave)
{
    // Members in braces are evaluated from left to right, which keeps the order of the draws
    // fixed. A hash from 1 to 3 is drawn even for a file that will not be hashed.
    MFile file{rnd.Pick(NAMES),       rnd.Pick(SIZES), rnd.Pick(TIMES),
               FILE_ATTRIBUTE_NORMAL, HashState::none, uint8_t(1 + rnd.Below(3))};
    if (rnd.Chance(6))
        file.m_attributes = FILE_ATTRIBUTE_REPARSE_POINT;  // a link: the save does not hash it
    else if (hashedSave) {
        // Of the files, 82 in 100 are hashed, 7 unreadable, 7 changed during the save and 4
        // without a state.
        const uint32_t r = rnd.Below(100);
        file.m_state = r < 82   ? HashState::hashed
                       : r < 89 ? HashState::unreadable
                       : r < 96 ? HashState::changed
                                : HashState::none;
    }
    // An odd save may even give a link a hash: it still never counts.
    if (hashedSave && file.m_attributes == FILE_ATTRIBUTE_REPARSE_POINT && rnd.Chance(30))
        file.m_state = HashState::hashed;
    return file;
}

MTree RandomTree(CRandom& rnd, uint32_t mode, uint32_t files)
{
    MTree tree;
    // mode 0: every catalog hashed; 1: none; else mixed.
    if (mode == 0)
        tree.m_block = BlockKind::hashes;
    else if (mode == 1)
        tree.m_block = rnd.Chance(30) ? BlockKind::factsOnly : BlockKind::bare;
    else {
        // Half of the catalogs get hashes, a fifth no block, a tenth facts only and a fifth a
        // damaged hash section.
        const uint32_t r = rnd.Below(100);
        tree.m_block = r < 50   ? BlockKind::hashes
                       : r < 70 ? BlockKind::bare
                       : r < 80 ? BlockKind::factsOnly
                                : BlockKind::damagedHashes;
    }
    // A damaged section is first written whole and then altered, so its files need states and
    // hashes as well.
    const bool hashedSave = tree.m_block == BlockKind::hashes || tree.m_block == BlockKind::damagedHashes;
    std::vector<MFolder*> folders;
    AddFolders(rnd, tree.m_root, 0, folders);
    for (uint32_t i = 0; i < files; ++i) {
        MFolder& folder = *folders[rnd.Below(uint32_t(folders.size()))];
        MFile file = RandomFile(rnd, hashedSave);
        // After eight new draws from the pool the name is counted up instead, f8, f9 and so on.
        // Each of these is different, so the loop ends even in a folder that already holds the
        // whole pool.
        for (int tries = 0; HasEntry(folder, file.m_name); ++tries)
            file.m_name = tries < 8 ? rnd.Pick(NAMES) : u"f" + std::u16string(1, char16_t(u'0' + tries));
        folder.m_files.push_back(std::move(file));
    }
    return tree;
}

}  // namespace

MCatalogSet RandomSet(uint32_t seed)
{
    CRandom rnd(seed);
    // The mode and the size come from the seed itself, not from a draw, so consecutive seeds go
    // through all the modes.
    const uint32_t mode = seed % 3;
    MCatalogSet set;
    // Now and then more catalogs than threads, of a few files each.
    const bool many = seed % 7 == 0;
    // This gives 9 to 11 catalogs of 2 to 9 files, or 2 to 4 catalogs of 6 to 33 files.
    const uint32_t stored = many ? 9 + rnd.Below(3) : 2 + rnd.Below(3);
    for (uint32_t i = 0; i < stored; ++i)
        set.m_listings.push_back(
            {Listing::stored, 0, RandomTree(rnd, mode, many ? 2 + rnd.Below(8) : 6 + rnd.Below(28)), {}});
    // Another name for a catalog, somewhere in the list (before its own file too).
    if (rnd.Chance(35)) {
        const Listing how = rnd.Pick({Listing::samePath, Listing::respelled, Listing::symlink, Listing::hardLink});
        const uint32_t at = rnd.Below(uint32_t(set.m_listings.size()) + 1);
        const uint32_t of = rnd.Below(stored);
        // Inserting at or before the target moves the target up by one. With of = 1 and at = 0 the
        // file ends up at 2, and m_of is set to 2.
        set.m_listings.insert(set.m_listings.begin() + at, {how, of + (of >= at ? 1 : 0), {}, {}});
    }
    if (rnd.Chance(20)) {
        const Listing how = rnd.Pick({Listing::missing, Listing::cutShort, Listing::text, Listing::emptyFile});
        const uint32_t at = rnd.Below(uint32_t(set.m_listings.size()) + 1);
        // The insertion below shifts listings again, so an alias whose target stands at or after
        // the place has to follow it. Stored listings are skipped because their m_of is unused.
        for (MListing& l : set.m_listings)
            if (l.m_how != Listing::stored && l.m_of >= at)
                ++l.m_of;
        MTree tree = RandomTree(rnd, 1, 6 + rnd.Below(10));
        // TreeOf hands this tree out as the listing's contents, so for a file of no bytes it has
        // to be empty.
        if (how == Listing::emptyFile)
            tree = {};
        set.m_listings.insert(set.m_listings.begin() + at, {how, 0, std::move(tree), {}});
    }
    // Labels are given last, by final position. There are at most 13 listings, so the letters end
    // at M.
    for (uint32_t i = 0; i < set.m_listings.size(); ++i)
        set.m_listings[i].m_label = u"disk" + std::u16string(1, char16_t(u'A' + i));
    return set;
}

namespace {

const char* ListingName(Listing how)
{
    switch (how) {
    case Listing::stored:
        return "stored";
    case Listing::samePath:
        return "same path as";
    case Listing::respelled:
        return "path written otherwise to";
    case Listing::emptyFile:
        return "empty file";
    case Listing::symlink:
        return "symlink to";
    case Listing::hardLink:
        return "hard link to";
    case Listing::missing:
        return "missing";
    case Listing::cutShort:
        return "cut short";
    case Listing::text:
        break;
    }
    return "text";
}

void DescribeFolder(const MFolder& folder, const std::string& path, std::string& out)
{
    for (const MFolder& sub : folder.m_folders)
        DescribeFolder(sub, path + "\\" + EncodeNativeName(sub.m_name), out);
    // The time is printed in seconds after T0, which keeps the pool's times readable as 0, 1, 600
    // and 429. The subtraction is unsigned and needs times not before T0.
    for (const MFile& f : folder.m_files)
        out += "    " + path + "\\" + EncodeNativeName(f.m_name) + " size " + std::to_string(f.m_size) + " time " +
               std::to_string((f.m_time - T0) / 10000000) + "s attr " + std::to_string(f.m_attributes) + " state " +
               std::to_string(int(f.m_state)) + " hash " + std::to_string(f.m_hash) + "\n";
}

}  // namespace

std::string DescribeSet(const MCatalogSet& set)
{
    std::string out;
    for (uint32_t i = 0; i < set.m_listings.size(); ++i) {
        const MListing& l = set.m_listings[i];
        out += "catalog " + std::to_string(i) + ": " + ListingName(l.m_how);
        // FileOf differs from i for aliases alone, so the index is printed just where the name
        // ends in "as" or "to".
        if (set.FileOf(i) != i)
            out += " " + std::to_string(l.m_of);
        if (l.m_how == Listing::stored)
            out += " block " + std::to_string(int(l.m_tree.m_block));
        out += "\n";
        if (l.m_how == Listing::stored)
            DescribeFolder(l.m_tree.m_root, "", out);
    }
    return out;
}

}  // namespace dupestest
