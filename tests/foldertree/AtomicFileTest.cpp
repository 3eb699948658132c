// Files written under a temporary name and renamed into place.

#include "AtomicFile.h"

#include "ArchiveException.h"
#include "TempDir.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

size_t EntriesIn(const std::string& dir)
{
    size_t n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
    return n;
}

void Write(const CAtomicFile& file, const std::string& text)
{
    ASSERT_EQ(::write(file.Descriptor(), text.data(), text.size()), ssize_t(text.size()));
}

TEST(AtomicFile, CommitReplacesTheOldFile)
{
    CTempDir dir;
    WriteFileBytes(dir / "out.qdx", "old");
    {
        CAtomicFile file(dir / "out.qdx");
        Write(file, "new");
        EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "old");  // untouched until the commit
        file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "new");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, WithoutCommitTheOldFileStaysAndTheTemporaryGoes)
{
    CTempDir dir;
    WriteFileBytes(dir / "out.qdx", "old");
    {
        CAtomicFile file(dir / "out.qdx");
        Write(file, "half");
        EXPECT_TRUE(FileExists(file.TemporaryPath()));
    }
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "old");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, FailuresAreReportedAndLeaveNothingBehind)
{
    CTempDir dir;
    EXPECT_THROW(CAtomicFile(dir / "missing/out.qdx"), CFileException);
    EXPECT_THROW(CAtomicFile(dir.Path() + "/"), CFileException);

    ASSERT_EQ(::mkdir((dir / "taken").c_str(), 0755), 0);
    WriteFileBytes(dir / "taken/inside", "x");
    CAtomicFile file(dir / "taken");  // a non-empty folder cannot be replaced by a file
    Write(file, "data");
    try {
        file.Commit();
        ADD_FAILURE() << "replaced a folder";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_operation, CFileException::rename);
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

}  // namespace
