// What a save records after the tree: the facts of the target's file system and of the
// save, on this machine; and /plain, which writes the bare format, byte for byte the
// catalog the writer makes of the same tree without them.

#include "RunProgram.h"

#include "Archive.h"
#include "CatalogParts.h"
#include "CatalogReader.h"
#include "CatalogStore.h"
#include "FileNodes.h"
#include "FolderInfo.h"
#include "SaveJob.h"
#include "ScanFolder.h"
#include "TempDir.h"
#include "VolumeFacts.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

struct SaveFacts : testing::Test {
    CTempDir dir;
    std::string target = dir / "t";
    void SetUp() override
    {
        MakeDir(target);
        MakeDir(target + "/sub");
        MakeFile(target + "/sub/b", 2);
        MakeFile(target + "/a", 1);
        // The folders' access times settle with the first listing; saves after it all agree.
        ASSERT_EQ(RunProgram(BRINDLET_PATH, {"/target", target, "/saveto", dir / "settle.qdx"}).m_nExit, 0);
    }
    std::string Fact(const CVolumeFacts& facts, std::string_view key)
    {
        const auto value = facts.Get(key);
        return value ? std::string(*value) : std::string("(absent)");
    }
};

}  // namespace

// /plain writes what the writer writes of the scanned tree with no extras; without it the
// same tree comes first and an intact block follows.
TEST_F(SaveFacts, PlainIsTheBareFormatOfTheSameTree)
{
    const std::string plain = dir / "plain.qdx";
    const std::string full = dir / "full.qdx";
    ASSERT_EQ(RunProgram(BRINDLET_PATH, {"/target", target, "/plain", "/saveto", plain}).m_nExit, 0);
    ASSERT_EQ(RunProgram(BRINDLET_PATH, {"/target", target, "/saveto", full}).m_nExit, 0);

    CFolderInfo root;
    CScanReport report;
    ScanFolder(root, target, &report);
    std::vector<uint8_t> bare;
    {
        CArchive ar(bare);
        StoreCatalog(ar, {report.m_folders, report.m_files}, root);
        ar.Flush();
    }
    const std::string plainBytes = ReadFileBytes(plain);
    const std::string fullBytes = ReadFileBytes(full);
    EXPECT_EQ(plainBytes, std::string(bare.begin(), bare.end()));
    EXPECT_EQ(TreePart(plainBytes), plainBytes) << "a block after a plain save's tree";
    EXPECT_GT(fullBytes.size(), plainBytes.size());
    EXPECT_EQ(TreePart(fullBytes), plainBytes);
    EXPECT_TRUE(HasIntactFacts(fullBytes));
    EXPECT_EQ(LoadCatalog(plain).m_block.m_verdict, BlockVerdict::absent);
}

// A save records, on whatever file system this runs, the file system's type and mount, the
// target inside it and as given, the host, the save's times and capacity, the program and
// the options given on the command line (not the paths).
TEST_F(SaveFacts, ASaveRecordsTheFactsOfThisMachine)
{
    const std::string out = dir / "out.qdx";
    const CProgramRun run = RunProgram(BRINDLET_PATH, {"/threads", "2", "/target", target + "/", "/saveto", out});
    ASSERT_EQ(run.m_nExit, 0) << run.m_strErr;
    const CCatalogLoad load = LoadCatalog(out);
    ASSERT_EQ(load.m_status, LoadStatus::loaded);
    EXPECT_EQ(load.m_strWarning, u"");
    ASSERT_EQ(load.m_block.m_verdict, BlockVerdict::intact);
    ASSERT_TRUE(load.m_block.m_extras.m_facts);
    const CVolumeFacts& facts = *load.m_block.m_extras.m_facts;
    const CVolumeFacts here = CollectVolumeFacts(target);
    for (const std::string_view key :
         {VOLUME_TYPE, VOLUME_SOURCE, VOLUME_MOUNT, VOLUME_PATH, VOLUME_UUID, VOLUME_LABEL}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Fact(facts, key), Fact(here, key));
    }
    EXPECT_NE(Fact(facts, VOLUME_TYPE), "(absent)");
    EXPECT_NE(Fact(facts, VOLUME_MOUNT), "(absent)");
    EXPECT_EQ(Fact(facts, VOLUME_TARGET), target);
    EXPECT_EQ(Fact(facts, VOLUME_HOST), HostName());
    EXPECT_GT(std::stoull(Fact(facts, VOLUME_CAPACITY)), 0u);
    const std::regex iso("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    EXPECT_TRUE(std::regex_match(Fact(facts, VOLUME_STARTED), iso)) << Fact(facts, VOLUME_STARTED);
    EXPECT_TRUE(std::regex_match(Fact(facts, VOLUME_FINISHED), iso)) << Fact(facts, VOLUME_FINISHED);
    EXPECT_LE(Fact(facts, VOLUME_STARTED), Fact(facts, VOLUME_FINISHED));
    EXPECT_TRUE(std::regex_match(Fact(facts, VOLUME_PROGRAM), std::regex("Brindlet [0-9]+\\.[0-9]+")));
    EXPECT_EQ(Fact(facts, VOLUME_OPTIONS), "/threads 2");

    // The job itself records the options it is given, and nothing for none.
    CSaveJob job(target, dir / "job.qdx", 1);
    const CSaveResult result = job.Run(nullptr);
    ASSERT_TRUE(result.Succeeded()) << result.m_strMessage;
    const CCatalogLoad jobLoad = LoadCatalog(dir / "job.qdx");
    ASSERT_TRUE(jobLoad.m_block.m_extras.m_facts);
    EXPECT_EQ(Fact(*jobLoad.m_block.m_extras.m_facts, VOLUME_OPTIONS), "(absent)");
    EXPECT_EQ(Fact(*jobLoad.m_block.m_extras.m_facts, VOLUME_MOUNT), Fact(here, VOLUME_MOUNT));
}
