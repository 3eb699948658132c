#pragma once
// Libraries of random catalogs for the search tests, and the reference they are held to:
// the one-catalog search (SearchFolder on the loaded tree) of each catalog, in the
// library's order.

#include "CatalogLibrary.h"
#include "CatalogReader.h"
#include "FolderInfo.h"
#include "LibraryIndex.h"
#include "LibrarySearch.h"
#include "NameMatcher.h"
#include "PathNavigation.h"
#include "RandomText.h"
#include "RomajiQuery.h"
#include "SearchFilter.h"
#include "SearchResult.h"
#include "SearchEngine.h"
#include "SearchResultList.h"
#include "TestTree.h"
#include "WildcardMatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace libraryfixture {

// Hit as the tests compare them: catalog id, path, folder or file.
struct CFlatHit {
    int64_t id;
    std::u16string path;
    bool folder;
    bool operator==(const CFlatHit&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CFlatHit& hit)
{
    out << hit.id << (hit.folder ? " folder " : " file ");
    for (const char16_t u : hit.path)
        out << (u < 0x80 ? char(u) : '#');
    return out;
}

// Names that make trigrams meet across units of every width: ASCII, two-byte, Japanese,
// and a surrogate pair.
inline const std::u16string ALPHABET = u"ab.é日本\U0001F600";

// A random tree of about entries entries, written to path.
inline void WriteRandomCatalog(const std::string& path, std::mt19937& rng, int entries,
                               std::u16string_view alphabet = ALPHABET)
{
    testtree::CTestTree tree;
    tree.Root().m_findData.names = tree.Root().Arena().Add(RandomText(rng, alphabet, 6, 1), {});
    std::vector<CFolderInfo*> folders{&tree.Root()};
    for (int i = 0; i < entries; ++i) {
        CFolderInfo* parent = folders[rng() % folders.size()];
        const std::u16string name = RandomText(rng, alphabet, 12, 1);
        if (rng() % 5 == 0)
            folders.push_back(&tree.AddFolder(*parent, name));
        else
            tree.AddFile(*parent, name, rng() % 1000);
    }
    tree.Store(path);
}

// What the one-catalog search gives for each catalog, one after the other.
inline std::vector<CFlatHit> Reference(const std::vector<CLibraryCatalog>& catalogs, std::u16string_view text,
                                       bool folders, bool files)
{
    std::vector<CFlatHit> hits;
    const std::atomic<bool> never{false};
    for (const CLibraryCatalog& c : catalogs) {
        CCatalogLoad load = LoadCatalog(c.m_strPath);
        if (load.m_status != LoadStatus::loaded || !load.m_pRoot)
            continue;
        CSearchResultList results;
        SearchFolder(*load.m_pRoot, CNamePattern(MakeSearchPattern(text)), folders, files, never, results);
        for (const CSearchResult& r : results)
            hits.push_back({c.m_id, r.Path(), r.IsFolderHit()});
    }
    return hits;
}

// The hits of a library search as the tests compare them, and its outcome when asked.
// tested (optional): the names the search tested (the entries of the blocks it read).
inline std::vector<CFlatHit> Collect(const std::vector<CLibraryCatalog>& catalogs, const CLibrarySearchRequest& request,
                                     CLibrarySearchOutcome* outcome, int64_t* tested = nullptr)
{
    std::vector<CFlatHit> hits;
    const std::atomic<bool> never{false};
    CProgressCounters progress;
    const CLibrarySearchOutcome out = SearchLibrary(
        catalogs, request,
        [&](const CLibraryCatalog& c, const CLibraryHit& h) {
            hits.push_back({c.m_id, h.m_strPath, h.m_bFolder});
            return true;
        },
        never, progress);
    if (outcome)
        *outcome = out;
    if (tested)
        *tested = progress.m_loadedFiles.load();
    return hits;
}

inline std::vector<CFlatHit> Search(const std::vector<CLibraryCatalog>& catalogs, const std::string& folder,
                                    std::u16string_view text, bool folders, bool files, bool useIndex,
                                    CLibrarySearchOutcome* outcome = nullptr, int threads = 0)
{
    CLibrarySearchRequest request;
    request.m_nThreads = threads;
    request.m_strText = std::u16string(text);
    request.m_bTestFolders = folders;
    request.m_bTestFiles = files;
    request.m_bUseIndex = useIndex;
    request.m_strLibraryFolder = folder;
    return Collect(catalogs, request, outcome);
}

// A search with every option of the one-catalog search: the text, its matching options, the
// filter's texts, where it starts, which names it tests.
struct CQuery {
    std::u16string text;
    CMatchOptions options = {};
    CSearchFilterText filter = {};
    std::optional<std::u16string> from = std::nullopt;
    bool folders = true;
    bool files = true;
};

// One dictionary for every romaji search of the tests: reading it takes longer than a search.
inline CRomajiDictionary& TestRomaji()
{
    static CRomajiDictionary romaji;
    return romaji;
}

// What the one-catalog search gives for query in each catalog, one after the other (a
// catalog without query.from gives none); nothing when the text cannot be a pattern.
inline std::optional<std::vector<CFlatHit>> Reference(const std::vector<CLibraryCatalog>& catalogs, const CQuery& query)
{
    std::vector<CFlatHit> hits;
    const std::atomic<bool> never{false};
    const CFilterParse filter = BuildSearchFilter(query.filter);
    EXPECT_TRUE(filter.Ok());
    const CPreparedPattern prepared = PrepareSearchPattern(query.text, query.options, &TestRomaji());
    if (!prepared.m_pattern)
        return std::nullopt;
    for (const CLibraryCatalog& c : catalogs) {
        CCatalogLoad load = LoadCatalog(c.m_strPath);
        if (load.m_status != LoadStatus::loaded || !load.m_pRoot)
            continue;
        CFolderInfo* start = load.m_pRoot.get();
        if (query.from) {
            CSearchResult target;
            if (!ResolvePath(*load.m_pRoot, *query.from, target))
                continue;
            start = target.m_pFolder;
        }
        CSearchResultList results;
        SearchFolder(*start, *prepared.m_pattern, query.folders, query.files, never, results, &filter.m_filter);
        for (const CSearchResult& r : results)
            hits.push_back({c.m_id, r.Path(), r.IsFolderHit()});
    }
    return hits;
}

inline std::vector<CFlatHit> Search(const std::vector<CLibraryCatalog>& catalogs, const std::string& folder,
                                    const CQuery& query, bool useIndex, CLibrarySearchOutcome* outcome = nullptr,
                                    int threads = 0, int64_t* tested = nullptr)
{
    CLibrarySearchRequest request;
    request.m_nThreads = threads;
    request.m_strText = query.text;
    request.m_options = query.options;
    request.m_pRomaji = &TestRomaji();
    request.m_filter = BuildSearchFilter(query.filter).m_filter;
    request.m_from = query.from;
    request.m_bTestFolders = query.folders;
    request.m_bTestFiles = query.files;
    request.m_bUseIndex = useIndex;
    request.m_strLibraryFolder = folder;
    return Collect(catalogs, request, outcome, tested);
}

// The query as a line of a test's trace.
inline std::string Describe(const CQuery& q)
{
    auto ascii = [](std::u16string_view text) {
        std::string out;
        for (const char16_t u : text)
            out += u < 0x80 ? char(u) : '#';
        return out;
    };
    std::string out = "\"" + ascii(q.text) + "\"";
    for (const CMatchOptionInfo& o : MatchOptionList())
        if (q.options.*o.m_pMember)
            out += std::string(" ") + o.m_longFlag;
    auto values = [&](const char* name, const std::vector<std::u16string>& list) {
        for (const std::u16string& v : list)
            out += std::string(" ") + name + " " + ascii(v);
    };
    values("--size", q.filter.m_sizes);
    values("--newer", q.filter.m_newer);
    values("--older", q.filter.m_older);
    values("--attr", q.filter.m_attributes);
    values("--ext", q.filter.m_extensions);
    if (q.from)
        out += " --from " + ascii(*q.from);
    out += q.folders ? (q.files ? "" : " --type folders") : " --type files";
    return out;
}

inline CIndexUpdateOutcome Reindex(const std::string& folder, const std::vector<CLibraryCatalog>& catalogs,
                                   bool all = false)
{
    const std::atomic<bool> never{false};
    CProgressCounters progress;
    return UpdateLibraryIndex(folder, catalogs, all, never, progress);
}

}  // namespace libraryfixture
