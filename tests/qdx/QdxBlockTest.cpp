// Every qdx command reads a catalog with an extension block after its tree exactly as the
// same catalog without it: the listings, the searches, the comparison (as the same tree), the
// library's search through the name index; only info adds the block's lines.

#include "Archive.h"
#include "CatalogLibrary.h"
#include "ExtensionBlock.h"
#include "QdxLibrary.h"
#include "RunQdxInProcess.h"
#include "ScopedEnvironment.h"
#include "TestTree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testtree;

namespace {

// A small tree as a bare catalog and as one with facts and hashes after the tree.
void WriteBoth(const std::string& bare, const std::string& with)
{
    CTestTree t;
    t.AddFile(t.Root(), u"a.txt", 10, 132000000000000000ull);
    CFolderInfo& docs = t.AddFolder(t.Root(), u"Docs");
    t.AddFile(docs, u"report.pdf", 1500, 132000000000000000ull);
    t.AddFile(t.AddFolder(docs, u"写真"), u"しゃしん.jpg", 99, 132000000000000000ull);
    t.Store(bare);
    const std::string tree = ReadFileBytes(bare);
    CCatalogExtras extras;
    extras.m_facts.emplace().Set(std::string(VOLUME_LABEL), "Backup");
    extras.m_hashes.emplace().m_states = {HashState::none, HashState::none, HashState::unreadable};
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteBytes({reinterpret_cast<const uint8_t*>(tree.data()), tree.size()});
        WriteExtensionBlock(ar, extras);
        ar.Flush();
    }
    WriteFileBytes(with, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TEST(QdxBlock, EveryCommandReadsTheTreeAsWithoutTheBlock)
{
    CTempDir dir;
    const std::string bare = dir / "bare.qdx", with = dir / "with.qdx";
    WriteBoth(bare, with);
    const std::vector<std::vector<std::string>> commands = {
        {"ls", "$"},    {"ls", "$", "Docs"}, {"find", "$", "*.jpg"}, {"find", "$", "rep", "--size", "+1k"},
        {"files", "$"}, {"folders", "$"},    {"diff", bare, "$"},    {"diff", "$", bare},
    };
    for (const auto& command : commands) {
        for (const QdxReading reading : {QdxReading::streaming, QdxReading::tree, QdxReading::secondPass}) {
            std::vector<std::string> onBare = command, onWith = command;
            for (std::string& a : onBare)
                a = a == "$" ? bare : a;
            for (std::string& a : onWith)
                a = a == "$" ? with : a;
            SCOPED_TRACE(command[0] + " " + command.back() + " " + std::to_string(int(reading)));
            const Outcome a = Qdx(onBare, reading), b = Qdx(onWith, reading);
            EXPECT_EQ(a.status, b.status);
            EXPECT_EQ(a.out, b.out);
            EXPECT_EQ(a.err, b.err);
            EXPECT_TRUE(command[0] == "diff" || !b.out.empty()) << "nothing listed";
        }
    }
    // The comparison of the two: the same tree.
    EXPECT_EQ(Qdx({"diff", bare, with}).out, Qdx({"diff", bare, bare}).out);
    EXPECT_EQ(Qdx({"diff", bare, with}).status, 0);

    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    ASSERT_EQ(Qdx({"library", "add", with}).status, 0);
    ASSERT_EQ(Qdx({"library", "reindex"}).status, 0);
    const Outcome found = Qdx({"find", "--library", "しゃしん"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "with\t\\Docs\\写真\\しゃしん.jpg\n");
}

// qdx library list's state of an entry: where the disk it was saved from is mounted now,
// found by the UUID its block recorded (in a fixture of the system's places).
TEST(QdxBlock, LibraryStateShowsTheMountOfTheSavedDisk)
{
    CTempDir dir;
    CSystemPaths paths;
    paths.m_strMountInfo = dir / "mountinfo";
    paths.m_strByUuid = dir / "by-uuid";
    paths.m_strByLabel = dir / "by-label";
    paths.m_strUdevData = dir / "udev";
    paths.m_strSysBlock = dir / "sys";
    paths.m_bProbe = false;
    WriteFileBytes(paths.m_strMountInfo,
                   "30 1 8:2 / / rw - ext4 /dev/sda2 rw\n42 30 8:33 / /media/usb rw - ext4 /dev/sdc1 rw\n");
    ASSERT_EQ(::mkdir(paths.m_strByUuid.c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../../sdc1", (paths.m_strByUuid + "/F00D-CAFE").c_str()), 0);
    CLibraryCatalog entry;
    entry.m_strVolumeUuid = "F00D-CAFE";
    entry.m_strVolumeLabel = "Backup";
    EXPECT_EQ(LibraryEntryState(entry, paths), "接続中 /media/usb");
    entry.m_bMissing = true;
    EXPECT_EQ(LibraryEntryState(entry, paths), "missing");
    entry.m_bMissing = false;
    entry.m_strVolumeUuid = "DEAD-BEEF";  // another disk of the same label is not it
    EXPECT_EQ(LibraryEntryState(entry, paths), "");
    entry.m_strVolumeUuid.clear();
    EXPECT_EQ(LibraryEntryState(entry, paths), "");
}
