#include "QdxCatalogCommands.h"

#include "NameCodec.h"
#include "NameMatcher.h"
#include "QdxHits.h"
#include "QdxLibrary.h"
#include "QdxTestOptions.h"
#include "SearchEngine.h"
#include "SearchFilter.h"
#include "SearchResult.h"
#include "SearchResultList.h"

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <vector>

namespace {
constexpr const char* MATCH_USAGE = "--romaji and --regex cannot be used together";
constexpr const char* LONG_USAGE =
    "--long and --format belong to a find in several catalogs (--library, or FILE TEXT MORE.qdx...)";

// A hit's path, whether the hit keeps it as text or makes it when asked.
template <typename Hit> std::u16string HitPath(const Hit& hit)
{
    if constexpr (requires { hit.Path(); })
        return hit.Path();
    else
        return hit.m_strPath;
}

// find's TEXT, filters and --type, checked alike whether the catalog is streamed or loaded.
struct CFindRequest {
    std::u16string text;
    CFilterParse filter;
    SearchType type = SearchType::SEARCH_BOTH;

    bool TestFolders() const { return type != SearchType::SEARCH_FILES; }
    bool TestFiles() const { return type != SearchType::SEARCH_FOLDERS; }
};

// An --ext that names no extension ("", ",") would set nothing: not what was meant.
std::string EmptyExtensionProblem(const CSearchFilterText& filters)
{
    for (const std::u16string& value : filters.m_extensions) {
        std::vector<std::u16string> extensions;
        if (ParseExtensionList(value, extensions) && extensions.empty())
            return "--ext \"" + EncodeNativeName(value) +
                   "\" names no extension: give one or more, such as --ext mp4,mkv";
    }
    return {};
}

// The filters' part of find's checks, for one catalog and several alike; filtered: whether a
// filter was given, so that the text may be left out or empty (the filters alone choose,
// even one that every entry passes: --newer 1601-01-01, the earliest time a catalog holds).
std::string CheckFilters(const CQdxArguments& args, CFindRequest& request, bool& filtered)
{
    request.filter = BuildSearchFilter(args.filters);
    if (!request.filter.Ok())
        return QdxFilterProblem(request.filter);
    if (std::string problem = EmptyExtensionProblem(args.filters); !problem.empty())
        return problem;
    filtered = !request.filter.m_filter.IsEmpty() || args.Given(QdxOptionGroup::filters);
    return {};
}

// The checks after the text was taken, alike for one catalog and several.
std::string CheckTextTypeAndMatching(const CQdxArguments& args, bool filtered, CFindRequest& request)
{
    if (request.text.empty() && !filtered)
        return "the search text is empty";
    const std::optional<SearchType> type = QdxSearchType(args.type);
    if (!type)
        return QdxValueUsage(QdxValued::type);
    request.type = *type;
    if (!CanCombine(args.match))
        return MATCH_USAGE;
    return {};
}

// The first usage problem of find's arguments, in the order they are looked at; empty when
// there is none, and request is then filled.
std::string CheckFind(const CQdxArguments& args, CFindRequest& request)
{
    if (args.longLines || args.format)
        return LONG_USAGE;
    bool filtered = false;
    if (std::string problem = CheckFilters(args, request, filtered); !problem.empty())
        return problem;
    if (args.positional.size() > 2)
        return "too many arguments";
    if (args.positional.size() < 2 && !filtered)
        return "find needs FILE and TEXT";
    if (args.positional.size() == 2)
        request.text = Utf8ToUtf16(args.positional[1]);
    return CheckTextTypeAndMatching(args, filtered, request);
}

// The same for a find in several catalogs: TEXT is the only positional argument with
// --library, the second (after the first FILE) without.
std::string CheckFindInSeveral(const CQdxArguments& args, CFindRequest& request)
{
    bool filtered = false;
    if (std::string problem = CheckFilters(args, request, filtered); !problem.empty())
        return problem;
    if (args.library && args.positional.size() > 1)
        return "find --library takes TEXT only";
    if (args.library && args.positional.empty() && !filtered)
        return "find --library needs TEXT";
    if (!args.positional.empty())
        request.text = Utf8ToUtf16(args.positional[args.library ? 0 : 1]);
    if (!QdxTsvLines(args.format))
        return QdxValueUsage(QdxValued::format);
    return CheckTextTypeAndMatching(args, filtered, request);
}

// A notice of find's pattern (such as a missing romaji dictionary): one line on standard
// error, once the catalog was read, as the search goes on.
void Notice(CQdxSession& session, const CPreparedPattern& prepared)
{
    if (!prepared.m_strNotice.empty())
        session.Fail(u"qdx: " + prepared.m_strNotice);  // only a line: the search goes on
}

// A large catalog that the library lists with a fresh part: its index answers a selective
// search without reading the whole file (the same hits in the same order, or nothing, and
// the file is read). Small catalogs are read at once: the library would cost more.
constexpr int64_t FIND_BY_INDEX_BYTES = int64_t(64) << 20;
constexpr size_t FIND_BY_INDEX_HITS = 100000;  // more: the file's own read prints as it goes

std::optional<std::vector<std::u16string>> ByIndex(const std::string& path, const CQdxArguments& args,
                                                   const CFindRequest& find)
{
    struct stat st;
    const int64_t least =
        g_qdxTestOptions.m_nIndexedFindMinBytes >= 0 ? g_qdxTestOptions.m_nIndexedFindMinBytes : FIND_BY_INDEX_BYTES;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < least)
        return std::nullopt;
    CQdxMultiFind one;
    one.m_files = {path};
    one.m_strText = find.text;
    one.m_match = args.match;
    one.m_filter = find.filter.m_filter;
    one.m_from = args.from;
    one.m_bTestFolders = find.TestFolders();
    one.m_bTestFiles = find.TestFiles();
    return FindInOneCatalogByIndex(one, FIND_BY_INDEX_HITS);
}

int StreamedFind(CQdxSession& session, const CQdxArguments& args)
{
    const std::string& path = args.positional[0];
    CFindRequest find;
    if (const std::string problem = CheckFind(args, find); !problem.empty())
        return session.UsageAfterReading(path, problem);
    const CPreparedPattern prepared = PrepareSearchPattern(find.text, args.match);
    if (!prepared.m_pattern)
        return session.FailAfterReading(path, u"qdx: " + prepared.m_strError);
    if (const auto hits = ByIndex(path, args, find)) {
        Notice(session, prepared);
        for (const std::u16string& hit : *hits)
            session.Line(hit);
        return hits->empty() ? QDX_EXIT_NO_HITS : QDX_EXIT_OK;
    }
    return StreamQdxHits(session, path,
                         {.pattern = *prepared.m_pattern,
                          .testFolders = find.TestFolders(),
                          .testFiles = find.TestFiles(),
                          .scope = args.from,
                          .filter = &find.filter.m_filter,
                          .beforeHits = [&] { Notice(session, prepared); }});
}

int LoadedFind(CQdxSession& session, const CQdxArguments& args)
{
    CFindRequest find;
    if (const std::string problem = CheckFind(args, find); !problem.empty())
        return session.Usage(problem);
    const CPreparedPattern prepared = PrepareSearchPattern(find.text, args.match);
    if (!prepared.m_pattern)
        return session.Fail(u"qdx: " + prepared.m_strError);
    bool empty;
    CFolderInfo* start = session.Folder(args.from, empty);
    if (!start && !empty)
        return QDX_EXIT_ERROR;
    Notice(session, prepared);
    if (!start)
        return QDX_EXIT_NO_HITS;
    CSearchResultList results;
    const std::atomic<bool> never{false};
    SearchFolder(*start, *prepared.m_pattern, find.TestFolders(), find.TestFiles(), never, results,
                 &find.filter.m_filter);
    if (!results.Failure().empty())
        return session.Fail(results.Failure());  // as the streamed search says it, with no list
    for (const CSearchResult& hit : results)
        session.Line(HitPath(hit));
    return results.empty() ? QDX_EXIT_NO_HITS : QDX_EXIT_OK;
}
}  // namespace

int RunQdxFind(CQdxSession& session, CQdxArguments& args)
{
    if (!session.ReadStreamOnce(args.positional[0]))
        return QDX_EXIT_ERROR;
    if (session.Reading() != QdxReading::tree)
        return StreamedFind(session, args);
    if (!session.Load(args.positional[0]))
        return QDX_EXIT_ERROR;
    return LoadedFind(session, args);
}

bool QdxFindsInSeveral(const CQdxArguments& args) { return args.library || args.positional.size() > 2; }

int RunQdxFindInSeveral(CQdxSession& session, const CQdxArguments& args)
{
    CFindRequest request;
    if (const std::string problem = CheckFindInSeveral(args, request); !problem.empty())
        return session.Usage(problem);
    CQdxMultiFind find;
    find.m_bLibrary = args.library;
    if (!args.library) {
        find.m_files = args.positional;
        find.m_files.erase(find.m_files.begin() + 1);  // TEXT
    }
    find.m_strText = request.text;
    find.m_match = args.match;
    find.m_filter = request.filter.m_filter;
    find.m_from = args.from;
    find.m_bTestFolders = request.TestFolders();
    find.m_bTestFiles = request.TestFiles();
    find.m_bLong = args.longLines || QdxTsvLines(args.format).value_or(false);
    return RunQdxMultiFind(find, session.Out(), session.Err());
}
