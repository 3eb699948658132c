#pragma once
// Comparing two catalogs of the same folder: which entries were added, removed, changed or
// moved between the old and the new one.
//
// The viewer holds one catalog as a tree and reads the other in one pass beside it
// (CatalogStream), matching each folder's entries by name; two files are both read in one
// pass (StreamPairDiff.h). Entries that kept their order cost no lookup. Entries are matched
// by exact name (no case folding), files with files and folders with folders; the top
// folders always match, whatever they were called. Folders that are in both are listed
// only for what CDiffOptions asks; their own write time is never compared, as it follows
// their content, which is listed entry by entry. Everything below an added or removed
// folder is listed too, each entry once.

#include "CatalogExtras.h"
#include "CatalogReader.h"
#include "DiffEntry.h"

#include <atomic>
#include <string>
#include <vector>

class CFolderInfo;
struct CProgressCounters;

struct CDiffOptions {
    bool m_bAttributes = false;  // attributes and creation time count as a change too
    bool m_bTotals = false;      // folders in both whose byte totals differ are listed as changed
    bool m_bMoves = false;       // removed and added files with the same name, size and write time
                                 // become moves (see PairMoves)
};

struct CDiffResult {
    LoadStatus m_status = LoadStatus::failed;  // loaded: the comparison is complete
    std::u16string m_strMessage;               // the reader's report of the catalog that failed
    std::string m_strFailedPath;               // that catalog's path
    std::vector<CDiffEntry> m_entries;         // in path order (PathOrder.h)
};

// Which side of the comparison the tree is.
enum class TreeSide { oldSide, newSide };

// The content hashes of both sides, for a content comparison of the files whose size and
// write time agree (DiffKind::content): the tree's in the order a catalog of it lists its
// file records, the catalog's as it holds them. Either null: no content comparison. Not
// owned; they must not change during the comparison.
struct CDiffContents {
    const CContentHashes* m_pTree = nullptr;
    const CContentHashes* m_pCatalog = nullptr;
};

// Compares tree (null: an empty catalog; not owned, only read, must not change meanwhile)
// with the catalog at path. stop (optional): once set the read ends with
// LoadStatus::cancelled. progress (optional): the path's folders and files read.
// contents (optional): the hashes that tell files of other content apart. A catalog whose
// file records are not as many as its hash states gets no content comparison.
CDiffResult DiffTreeWithCatalog(const CFolderInfo* tree, TreeSide side, const std::string& path,
                                const CDiffOptions& options, const std::atomic<bool>* stop = nullptr,
                                CProgressCounters* progress = nullptr, const CDiffContents* contents = nullptr);

// Takes the content differences out of a list whose hashes turned out not to be the
// catalog's.
void DropContentEntries(std::vector<CDiffEntry>& entries);

// Sorts entries into path order and, with moves, pairs removed and added files.
void FinishDiffList(std::vector<CDiffEntry>& entries, bool moves);
