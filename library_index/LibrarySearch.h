#pragma once
// The search across the catalogs of the library: the one-catalog search (its pattern from
// PrepareSearchPattern with the same matching options, its filter from BuildSearchFilter, its
// start folder by the path bar's rules, SearchFolder's order) applied to each catalog in
// turn, in the order given (the library's order by default).
//
// Where the name index (LibraryIndex.h) holds a fresh part for a catalog, the part answers:
// its trigram lists pick the blocks of entries that can hold a hit, their records are read
// from the catalog file, and every entry is tested against the real pattern and filter. The
// keys (LibrarySearchQuery) are those of the literal text every hit's name holds: the
// wildcard pattern's runs (ignoring case, in each of their units' cases), a regular
// expression's or romaji's literal text (RegexQuery), the filter's extensions; a size or
// date leaves out the blocks whose span of them it cannot pass. A search without such text
// of three bytes (UTF-8), and one folding width or kana (whose names need not hold the
// text's units), reads every block the filter leaves. A catalog without a fresh part
// (no index, a changed or damaged part), and every catalog of a search from a start folder,
// is read from its file, in one pass. Both ways give exactly the same hits.

#include "LibraryProblem.h"
#include "MatchOptions.h"
#include "NameTrigrams.h"
#include "ProgressCounters.h"
#include "SearchFilter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CLibraryCatalog;
class CRomajiDictionary;

// One hit: which catalog, and where in it, as the one-catalog search's hit list shows it.
struct CLibraryHit {
    int64_t m_catalogId = 0;
    // As the one-catalog search prints it: "\\Docs\\a.txt" for a file, "\\Docs\\" for a
    // folder, "\\" for the top folder.
    std::u16string m_strPath;
    bool m_bFolder = false;
    uint64_t m_size = 0;       // a file's size (0 for a folder)
    uint64_t m_writeTime = 0;  // FILETIME value, as stored
};

struct CLibrarySearchRequest {
    std::u16string m_strText;  // the search text; PrepareSearchPattern is applied to it
    CMatchOptions m_options;   // must pass CanCombine
    // For a romaji search: the dictionary the program keeps (used on the calling thread
    // only); without one, one is read for this search.
    CRomajiDictionary* m_pRomaji = nullptr;
    CSearchFilter m_filter;  // conditions every hit meets as well (none: the name search)
    // Where the search starts inside each catalog, by the path bar's rules (ResolvePath): the
    // folder it names, or the one holding the file it names. A catalog without it gives no hit.
    std::optional<std::u16string> m_from;
    bool m_bTestFolders = true;
    bool m_bTestFiles = true;
    bool m_bUseIndex = true;  // false: every catalog is read from its file
    // Threads that read a part's blocks when many are to be read (32 or more): 0, the
    // processors this process may use; 1, this thread alone.
    int m_nThreads = 0;
    std::string m_strLibraryFolder;  // where the index lives (CCatalogLibrary::Folder())
};

struct CLibrarySearchOutcome {
    std::u16string m_strError;   // the text could not be made a pattern: nothing was searched
    std::u16string m_strNotice;  // a pattern that does less than asked (PrepareSearchPattern's)
    int64_t m_hits = 0;
    std::vector<CLibraryProblem> m_problems;  // missing or damaged catalogs, in catalog order
    int64_t m_indexedCatalogs = 0;            // answered from the index
    int64_t m_scannedCatalogs = 0;            // read from their files
    int64_t m_catalogsWithFrom = 0;           // of those read, the ones holding m_from
    bool m_bCut = false;                      // cancelled, or the sink asked to stop
};

// Receives the hits in order, one catalog after another; returns false to stop the search.
using LibraryHitSink = std::function<bool(const CLibraryCatalog& catalog, const CLibraryHit& hit)>;

// Searches catalogs in the order given. cancel is polled between blocks and between
// catalogs; progress.m_found counts hits and m_loadedFiles the names tested. A name the
// pattern cannot be tested on (a regular expression over its limits) ends that catalog's
// search with a problem, its hits so far handed on. Runs on the
// calling thread (a viewer puts it into a CBackgroundJob), which alone hands hits to sink
// and counts; a part read block by block with every core uses threads of its own meanwhile,
// joined before the catalog's search returns.
CLibrarySearchOutcome SearchLibrary(const std::vector<CLibraryCatalog>& catalogs, const CLibrarySearchRequest& request,
                                    const LibraryHitSink& sink, const std::atomic<bool>& cancel,
                                    CProgressCounters& progress);

// What the name index asks of each part for request: the keys of its text as the options
// read it, and of the filter's extensions (a query of every block when nothing narrows). romaji: the
// dictionary for a romaji search. Every entry of the blocks it leaves is tested all the same.
CKeyQuery LibrarySearchQuery(const CLibrarySearchRequest& request, CRomajiDictionary* romaji);

// The units a unit of the search's text stands for in a name when case is ignored, for the
// index's queries: every unit folding as it does; none for a surrogate.
UnitVariants AnyCaseVariants();
