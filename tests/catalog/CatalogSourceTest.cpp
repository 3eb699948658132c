// Catalogs given as paths that are not regular files: a pipe is read to its end by every
// reader, alike; what is no catalog (an empty stream, a FIFO without a writer, a /proc text,
// random bytes) is refused, never read as an empty catalog, and nothing waits on an open.

#include "CatalogReader.h"
#include "CatalogRecords.h"
#include "CatalogSource.h"
#include "CatalogStream.h"
#include "FolderInfo.h"
#include "PipeFeed.h"
#include "RegularFile.h"
#include "SyntheticTree.h"
#include "TempDir.h"
#include "LoadTexts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {
// What each reader makes of a path: its status, message and counts.
struct CReadOutcome {
    LoadStatus status;
    std::u16string message;
    bool empty;
    int64_t folders;
    int64_t files;
};

struct CReaderCase {
    const char* name;
    std::function<CReadOutcome(const std::string&)> read;
};

CReadOutcome FromStream(const CStreamOutcome& o)
{
    return {o.m_status, o.m_strMessage, o.m_bEmpty, o.m_loadedFolders, o.m_loadedFiles};
}

class CCountEvents final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry&, int64_t, int64_t) override {}
    void File(const CStreamEntry&) override {}
    void LeaveFolder() override {}
};

const CReaderCase READERS[] = {
    {"LoadCatalog",
     [](const std::string& path) {
         const CCatalogLoad load = LoadCatalog(path);
         return CReadOutcome{load.m_status, load.m_strMessage, load.m_status == LoadStatus::loaded && !load.m_pRoot,
                             load.m_loadedFolders, load.m_loadedFiles};
     }},
    {"StreamCatalog",
     [](const std::string& path) {
         CCountEvents events;
         return FromStream(StreamCatalog(path, events));
     }},
    {"StreamCatalogInListOrder",
     [](const std::string& path) {
         CCountEvents events;
         return FromStream(StreamCatalogInListOrder(path, events));
     }},
    {"CheckCatalog", [](const std::string& path) { return FromStream(CheckCatalog(path)); }},
};

std::string SyntheticCatalogBytes(const CTempDir& dir)
{
    CTreeShape shape;
    shape.m_entries = 20000;  // some megabytes: many reads from the pipe
    const std::string path = dir / "synthetic.qdx";
    WriteSyntheticCatalog(path, shape);
    return ReadFileBytes(path);
}
}  // namespace

TEST(CatalogSource, APipeIsReadToItsEndByEveryReader)
{
    CTempDir dir;
    const std::string bytes = SyntheticCatalogBytes(dir);
    ASSERT_GT(bytes.size(), 1u << 20);
    WriteFileBytes(dir / "c.qdx", bytes);
    for (const CReaderCase& reader : READERS) {
        SCOPED_TRACE(reader.name);
        const CReadOutcome file = reader.read(dir / "c.qdx");
        ASSERT_EQ(file.status, LoadStatus::loaded);
        ASSERT_GT(file.files, 0);
        CPipeFeed pipe(bytes);
        const CReadOutcome streamed = reader.read(pipe.Path());
        EXPECT_EQ(streamed.status, LoadStatus::loaded);
        EXPECT_FALSE(streamed.empty);
        EXPECT_EQ(streamed.folders, file.folders);
        EXPECT_EQ(streamed.files, file.files);
    }
}

// Quorrin checks the path on opening, then its load thread reads it: the check takes
// nothing from the stream.
TEST(CatalogSource, AnOpenThatOnlyChecksTakesNothingFromAPipe)
{
    CTempDir dir;
    const std::string bytes = SyntheticCatalogBytes(dir);
    WriteFileBytes(dir / "c.qdx", bytes);
    const CCatalogLoad file = LoadCatalog(dir / "c.qdx");
    CPipeFeed pipe(bytes);
    {
        CCatalogReader probe;
        probe.Open(pipe.Path());
        EXPECT_NE(probe.Length(), 0u);  // not taken for an empty catalog
    }
    const CCatalogLoad load = LoadCatalog(pipe.Path());
    ASSERT_EQ(load.m_status, LoadStatus::loaded);
    ASSERT_NE(load.m_pRoot, nullptr);
    EXPECT_EQ(load.m_loadedFiles, file.m_loadedFiles);
}

// None of these is a catalog, and none is an empty one either.
TEST(CatalogSource, StreamsThatAreNoCatalogAreRefused)
{
    CTempDir dir;
    const std::string fifo = dir / "fifo.qdx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct CSource {
        const char* name;
        std::function<std::string()> bytes;  // for a pipe; null: path is read as it is
        std::string path;
    };
    const CSource sources[] = {
        {"an empty pipe", [] { return std::string(); }, {}},
        {"a pipe cut inside the header", [] { return std::string(10, '\0'); }, {}},
        {"a header with a negative total", [] { return std::string(8, '\xff') + std::string(8, '\0'); }, {}},
        {"a FIFO without a writer", nullptr, fifo},
        {"a /proc text", nullptr, "/proc/self/status"},
        {"random bytes", nullptr, "/dev/urandom"},
    };
    for (const CSource& source : sources) {
        for (const CReaderCase& reader : READERS) {
            SCOPED_TRACE(std::string(source.name) + ", " + reader.name);
            std::unique_ptr<CPipeFeed> pipe;
            if (source.bytes)
                pipe = std::make_unique<CPipeFeed>(source.bytes());
            const CReadOutcome read = reader.read(pipe ? pipe->Path() : source.path);
            EXPECT_EQ(read.status, LoadStatus::badFormat);
            EXPECT_EQ(read.message, TEXT_BAD_FORMAT);
            EXPECT_FALSE(read.empty);
        }
    }
}

// An empty regular file stays an empty catalog; a stream that never ends is read no
// further than its header lets a catalog be long (zeros: no folders, no files).
TEST(CatalogSource, EmptyFilesAndEndlessStreams)
{
    CTempDir dir;
    WriteFileBytes(dir / "empty.qdx", "");
    for (const CReaderCase& reader : READERS) {
        SCOPED_TRACE(reader.name);
        const CReadOutcome empty = reader.read(dir / "empty.qdx");
        EXPECT_EQ(empty.status, LoadStatus::loaded);
        EXPECT_TRUE(empty.empty);
        const CReadOutcome zeros = reader.read("/dev/zero");
        EXPECT_EQ(zeros.status, LoadStatus::loaded);
        EXPECT_FALSE(zeros.empty);
        EXPECT_EQ(zeros.folders, 0);
    }
    EXPECT_LT(CCatalogSource::MaxCatalogBytes(0, 0), 4096u);
}

// The library's search reads records where its index says they lie: a FIFO put in the
// catalog's place is refused at once, not waited on.
TEST(CatalogSource, RecordsAreReadFromRegularFilesOnly)
{
    CTempDir dir;
    const std::string fifo = dir / "fifo.qdx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CCatalogRecords records;
    errno = 0;
    EXPECT_FALSE(records.Open(fifo));
    EXPECT_EQ(errno, ERROR_NOT_REGULAR_FILE);
    EXPECT_FALSE(records.Open(dir.Path()));
    EXPECT_EQ(errno, EISDIR);
}
