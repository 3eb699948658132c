/*
 * Loads one catalog in steps over a single descriptor and the archive built on it. A regular file
 * gets its archive at open, a stream only once ReadHeader has copied it to a temporary file, so
 * ReadHeader has to run before ReadTree. ReadExtras comes last, because it starts where the tree's
 * reading stopped and passes on the count of files loaded. LoadCatalog runs the whole sequence and
 * turns exceptions into a status, while ReadCatalogExtras goes to the block without a reader.
 */
#include "CatalogReader.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "FolderInfo.h"
#include "ProgressCounters.h"
#include "FileErrorMessage.h"
#include "LoadTexts.h"
#include "RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>

namespace {
// Large sequential reads; the stop request is noticed at each refill.
constexpr size_t READ_BUFFER_BYTES = size_t{256} * 1024;
}  // namespace

// Without a caller's counters m_pProgress points at the reader's own, so later steps use it with
// no null test.
CCatalogReader::CCatalogReader(const std::atomic<bool>* stop, CProgressCounters* progress)
    : m_pStop(stop), m_pProgress(progress ? progress : &m_ownProgress)
{}

CCatalogReader::~CCatalogReader() { Close(); }

void CCatalogReader::Open(const std::string& path)
{
    Close();
    m_strPath = path;
    m_source.Open(path);
    if (m_source.IsStream()) {
        m_nLength = STREAM_LENGTH;  // read by ReadHeader: an open that only checks the path takes nothing
        return;
    }
    m_nLength = m_source.Length();
    StartArchive();
}

void CCatalogReader::StartArchive()
{
    const int fd = m_source.Descriptor();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_pArchive = std::make_unique<CArchive>(fd, CArchive::load, m_strPath, READ_BUFFER_BYTES);
    m_pArchive->m_pStopRequest = m_pStop;
    m_pArchive->m_pProgress = m_pProgress;
}

void CCatalogReader::Close()
{
    // The archive works on the source's descriptor, so it goes before that descriptor is closed.
    m_pArchive.reset();
    m_source.Close();
}

CCatalogHeader CCatalogReader::ReadHeader()
{
    if (m_source.IsStream()) {
        // Settle swaps the descriptor for the copy's, so the length and the archive are taken
        // after it.
        m_source.Settle(m_pStop);
        m_nLength = m_source.Length();
        StartArchive();
    }
    const CCatalogHeader header = ReadCatalogHeader(*m_pArchive);
    SetCounter(m_pProgress->m_storedFolders, header.m_folderTotal);
    SetCounter(m_pProgress->m_storedFiles, header.m_fileTotal);
    // Counters shared with an earlier load may hold old values, and ReadExtras relies on the files
    // count.
    SetCounter(m_pProgress->m_loadedFolders, 0);
    SetCounter(m_pProgress->m_loadedFiles, 0);
    return header;
}

void CCatalogReader::ReadTree(CFolderInfo& root) { root.Serialize(*m_pArchive); }

CBlockContents CCatalogReader::ReadExtras(ExtrasWanted wanted)
{
    // The start is the archive's position, not the descriptor's offset, which buffered reads may
    // have moved further.
    CFileBlockSource source(m_source.Descriptor(), m_nLength, m_pStop);
    return ReadExtensionBlock(source, m_pArchive->Position(), uint64_t(ReadCounter(m_pProgress->m_loadedFiles)),
                              wanted);
}

LoadStatus ClassifyLoadError(std::u16string& message)
{
    try {
        // Rethrows to sort by type; with no exception in flight this would terminate the process.
        throw;
    } catch (const CCancelledException&) {
        message.clear();
        return LoadStatus::cancelled;
    } catch (const CArchiveException&) {
        message = TEXT_BAD_FORMAT;
        return LoadStatus::badFormat;
    } catch (const CFileException& e) {
        message = FileErrorMessage(e);
        return LoadStatus::fileError;
    } catch (const CReadFailure& e) {
        message = e.Message();  // a streamed search's test of a name, not the file
        return LoadStatus::failed;
    } catch (...) {
        message = TEXT_FAILED_TO_OPEN;
        return LoadStatus::failed;
    }
}

CCatalogLoad LoadCatalog(const std::string& path, const std::atomic<bool>* stop, CProgressCounters* progress,
                         ExtrasWanted wanted)
{
    CCatalogLoad load;
    CProgressCounters ownProgress;
    CProgressCounters& counters = progress ? *progress : ownProgress;
    try {
        CCatalogReader reader(stop, &counters);
        reader.Open(path);
        // An empty regular file skips to loaded with a null root; an unsettled stream reports
        // STREAM_LENGTH, not 0, and is read.
        if (reader.Length() != 0) {
            load.m_pRoot = std::make_unique<CFolderInfo>();
            load.m_header = reader.ReadHeader();
            reader.ReadTree(*load.m_pRoot);
            load.m_loadedFolders = ReadCounter(counters.m_loadedFolders);
            load.m_loadedFiles = ReadCounter(counters.m_loadedFiles);
            load.m_block = reader.ReadExtras(wanted);
            load.m_strWarning = BlockWarningText(load.m_block.m_verdict);
        }
        load.m_status = LoadStatus::loaded;
    } catch (...) {
        // Drops a partly filled tree, so a failed load has no root.
        load.m_pRoot.reset();
        load.m_status = ClassifyLoadError(load.m_strMessage);
    }
    return load;
}

bool ReadCatalogExtras(const std::string& path, ExtrasWanted wanted, CBlockContents& block, int& error)
{
    struct stat st;
    const int fd = OpenRegularFile(path, error, &st);
    if (fd < 0)
        return false;
    CFileBlockSource source(fd, uint64_t(st.st_size));
    try {
        block = ReadExtensionBlockFromEnd(source, wanted);
    } catch (...) {
        ::close(fd);
        // The descriptor is a plain int here, so this path closes it before passing the exception
        // on.
        throw;  // no memory for the facts
    }
    ::close(fd);
    return true;
}
