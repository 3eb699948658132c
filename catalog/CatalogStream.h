#pragma once
// Reading a catalog in one pass without building its tree: the records are handed
// to callbacks as they are read, so memory stays the same whatever the catalog's size.
//
// The events come in the file's order: a folder's entry, then each of its subfolders
// (entered and left in turn), then its own files, then its leave. Exactly what the tree
// reader (CFolderInfo::Serialize) refuses is refused here, with the same message. A path
// that is a stream (a pipe, a device) is read as CCatalogSource says: a copy of it is read.

#include "CatalogReader.h"
#include "StreamEntry.h"
#include "CatalogFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class CCatalogEvents {
public:
    virtual ~CCatalogEvents() = default;
    // storedFolders and storedFiles are the head's counts as stored (the loader adds its
    // subtree's files to the file count afterwards; these are not that).
    virtual void EnterFolder(const CStreamEntry& entry, int64_t storedFolders, int64_t storedFiles) = 0;
    virtual void File(const CStreamEntry& entry) = 0;
    virtual void LeaveFolder() = 0;
};

struct CStreamOutcome {
    LoadStatus m_status = LoadStatus::failed;
    std::u16string m_strMessage;
    bool m_bEmpty = false;  // a zero-length file: an empty catalog, no events
    CCatalogHeader m_header;
    int64_t m_loadedFolders = 0;  // below the root, as the tree reader counts them
    int64_t m_loadedFiles = 0;
    uint64_t m_totalBytes = 0;  // the root's total size (wrapping like the loader's sum)
    uint64_t m_nTreeEnd = 0;    // where the root's record ended: an extension block begins there
    CBlockContents m_block;     // the extension block, as much of it as was asked for
};

// Reads path from its header to the end of the root's record, then the extension block
// after it as wanted (none: not at all). An exception thrown by a callback ends the read
// and is classified like a load error.
CStreamOutcome StreamCatalog(const std::string& path, CCatalogEvents& events, ExtrasWanted wanted = ExtrasWanted::none);

// The same events in list order: a folder's entry, its own files, then each of its
// subfolders (entered and left in turn), then its leave - the order of a search's hits and
// of the file list, which needs nothing held back. The file is read twice: a first pass
// checks all of it (a damaged file is refused before any event, with StreamCatalog's
// message) and notes where each folder's files begin; the second gives the events. Memory:
// four bytes per folder that has subfolders. The file is mapped into memory: a caller
// whose file another program may cut short meanwhile must expect SIGBUS.
CStreamOutcome StreamCatalogInListOrder(const std::string& path, CCatalogEvents& events);
// The same with the events named once the first pass has checked the file (none: no second
// pass).
CStreamOutcome StreamCatalogInListOrder(const std::string& path, const std::function<CCatalogEvents*()>& events);

// Both passes with events: the first pass's in the file's order to fileOrder, then, when
// listOrder (asked once the first pass has read the whole file) names events, the second
// pass's in list order to them. For a reader that can often finish in the first pass.
CStreamOutcome StreamCatalogTwice(const std::string& path, CCatalogEvents& fileOrder,
                                  const std::function<CCatalogEvents*()>& listOrder,
                                  ExtrasWanted wanted = ExtrasWanted::none);

// The first pass of StreamCatalogInListOrder alone: the header and the counts and totals
// of the outcome (and the extension block as wanted), or why the file cannot be read, with
// no events.
CStreamOutcome CheckCatalog(const std::string& path, ExtrasWanted wanted = ExtrasWanted::none);
