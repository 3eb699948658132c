#pragma once
// Reading one catalog into a tree, in the steps the document's load takes between
// its posted commands (open, header, tree, the extension block after it); LoadCatalog does
// all of them at once for the qdx command, the tests and the benchmarks.
//
// The reader owns the open file and its archive and closes them when destroyed. It does
// not own the tree it fills. One thread at a time.

#include "CatalogSource.h"
#include "ProgressCounters.h"
#include "CatalogFormat.h"
#include "ExtensionBlock.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class CArchive;
class CFolderInfo;

class CCatalogReader {
public:
    // stop (optional, not owned, must outlive the reader): once set, the next refill of the
    // read buffer throws CCancelledException. progress (optional, likewise): the counters
    // of the load job that this reader reads for.
    explicit CCatalogReader(const std::atomic<bool>* stop = nullptr, CProgressCounters* progress = nullptr);
    ~CCatalogReader();
    CCatalogReader(const CCatalogReader&) = delete;
    CCatalogReader& operator=(const CCatalogReader&) = delete;

    // Opens path for reading, without waiting and without reading from a stream (see
    // CCatalogSource). Throws CFileException when that fails (a folder with EISDIR).
    void Open(const std::string& path);
    // Length of the open file in bytes; 0 only for an empty catalog. A stream's is known
    // once its header is read: until then it is STREAM_LENGTH.
    static constexpr uint64_t STREAM_LENGTH = UINT64_MAX;
    uint64_t Length() const { return m_nLength; }
    // The header: sets the progress counters' stored folders and files to its totals and
    // zeroes their loaded ones. A stream is read to its end first (CCatalogSource::Settle,
    // which the stop request ends too). Throws CArchiveException when the data ends early
    // or a stream is no catalog.
    CCatalogHeader ReadHeader();
    // The root record and everything below it, into the blank root. Throws like
    // CFolderInfo::Serialize (records read so far stay in root), or CCancelledException.
    void ReadTree(CFolderInfo& root);
    // After ReadTree: the extension block that follows the tree, if any. A damaged block
    // is a verdict, not an error: the tree stays as read. Throws CCancelledException.
    CBlockContents ReadExtras(ExtrasWanted wanted);
    // Closes the file (also done by the destructor).
    void Close();

private:
    const std::atomic<bool>* m_pStop;
    CProgressCounters m_ownProgress;
    void StartArchive();

    CProgressCounters* m_pProgress;
    std::string m_strPath;
    CCatalogSource m_source;
    uint64_t m_nLength = 0;
    std::unique_ptr<CArchive> m_pArchive;
};

// How a load ended, with the text of the load-failure report.
enum class LoadStatus {
    loaded,     // the tree was read (or the file was empty: no tree)
    fileError,  // the file could not be opened or read: the file error's message
    badFormat,  // the data ended too early: "予期しないファイル形式です。"
    failed,     // anything else (out of memory): "ドキュメントを開くことに失敗しました。";
                // a reader that ended the read (CReadFailure, such as a streamed
                // search's name its expression could not be tested on): its message
    cancelled,  // a stop was requested; no message
};

// Classifies the exception in flight (call only inside a catch block).
LoadStatus ClassifyLoadError(std::u16string& message);

// A whole load on the calling thread: open, header, tree, extension block, close. On
// success root holds the tree (null for a zero-length file: an empty catalog) and header
// its totals, block what the extension block gave (wanted says how much of it) and warning
// the text for a block whose extras are not used (empty when there is none); on failure
// root is null and message holds the report text.
struct CCatalogLoad {
    LoadStatus m_status = LoadStatus::failed;
    std::u16string m_strMessage;
    std::unique_ptr<CFolderInfo> m_pRoot;
    CCatalogHeader m_header;
    int64_t m_loadedFolders = 0;  // what was read, below the root
    int64_t m_loadedFiles = 0;
    CBlockContents m_block;
    std::u16string m_strWarning;
};
CCatalogLoad LoadCatalog(const std::string& path, const std::atomic<bool>* stop = nullptr,
                         CProgressCounters* progress = nullptr, ExtrasWanted wanted = ExtrasWanted::coverage);

// The extension block of the catalog file at path, found from the file's end without
// reading the tree: for a reader that wants only the facts (the library). Only a regular
// file is opened; false, with error set as OpenRegularFile sets it, when it cannot be.
bool ReadCatalogExtras(const std::string& path, ExtrasWanted wanted, CBlockContents& block, int& error);
