/*
 * Reads the shared matching and output options, one argument per call, and builds the entries for
 * the catalogs to compare. A value comes from behind the "=" or from the caller's next. A
 * recognised option with a bad value still returns true, so a caller has to look at problem as
 * well.
 */
#include "QdxMatchArguments.h"

#include "CatalogLibrary.h"
#include "NameCodec.h"
#include "QdxLibrary.h"
#include "SearchFilter.h"

namespace {

// --by=size gives "size" without calling next, so no further argument is used up; --by= gives an
// empty value, which TakeQdxMatchOption refuses.
bool ValueOf(const std::string& arg, const std::string& name, const std::function<bool(std::string&)>& next,
             std::string& value)
{
    if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return next(value);
}

bool Named(const std::string& arg, const std::string& name)
{
    // The "=" is compared too, so a longer name such as --bytes is not taken for --by.
    return arg == name || (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0);
}

}  // namespace

bool TakeQdxMatchOption(const std::string& arg, const std::function<bool(std::string&)>& next, CQdxMatchArguments& args,
                        std::string& problem)
{
    std::string value;
    if (arg == "--any-time") {
        args.m_match.m_bAnyTime = true;
    } else if (arg == "--summary") {
        args.m_bSummary = true;
    } else if (Named(arg, "--min-size")) {
        // The option was recognised, so the answer is true even without a value; no message is set
        // here and the setting stays as it was.
        if (!ValueOf(arg, "--min-size", next, value))
            return true;
        SizeRelation relation = SizeRelation::exactly;
        uint64_t bytes = 0;
        if (!ParseSizeBound(Utf8ToUtf16(value), relation, bytes) || relation != SizeRelation::exactly)
            problem = "--min-size takes a size such as 0, 4096 or 10M (not " + value + ")";
        else
            args.m_match.m_minSize = bytes;
    } else if (Named(arg, "--by")) {
        if (!ValueOf(arg, "--by", next, value))
            return true;
        if (value == "content")
            args.m_match.m_rules = MatchRules::content;
        else if (value == "name-size")
            args.m_match.m_rules = MatchRules::nameSize;
        else if (value == "size")
            args.m_match.m_rules = MatchRules::size;
        else
            problem = "--by takes content, name-size or size";
    } else if (Named(arg, "--format")) {
        if (!ValueOf(arg, "--format", next, value))
            return true;
        if (value != "text" && value != "tsv")
            problem = "--format takes text or tsv";
        // Set on each --format, so the last one wins: tsv and then text ends as text.
        args.m_bTsv = value == "tsv";
    } else {
        return false;
    }
    return true;
}

std::optional<std::vector<CKeyCatalog>> QdxLibraryCatalogs(FILE* err)
{
    const auto entries = ReadLibraryCatalogs(err);
    if (!entries)
        return std::nullopt;
    std::vector<CKeyCatalog> catalogs;
    catalogs.reserve(entries->size());
    for (const CLibraryCatalog& e : *entries)
        catalogs.push_back({e.m_strPath, e.m_strLabel});
    return catalogs;
}

CKeyCatalog QdxFileCatalog(const std::string& path) { return {path, CCatalogLibrary::DefaultLabel(path)}; }
