#pragma once
// The command line of qdx's one-catalog commands (info, ls, find, files, folders, du, verify): one table
// says which option each command takes, what value it needs and, for an option given to a
// command that does not take it, the message that says where it belongs. The parse only
// collects (a value is checked where the command uses it, after the catalog's own errors);
// the words an option takes and its usage text come from the same table.
//
// An option that takes a value reads the next argument (which may begin with "-": --size -1k)
// or, for a long option, the text after "=" (--type=files). "--" ends the options; "-" and
// anything not beginning with "-" are positional. The last of a repeated option counts,
// except find's filters, which are each kept (--size +1M --size -1G).

#include "FolderLabel.h"
#include "ListExport.h"
#include "MatchOptions.h"
#include "SearchFilter.h"
#include "SearchScope.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one-catalog commands, as bits: a set of them says who takes an option.
enum QdxCatalogCommand : unsigned {
    QDX_INFO = 1u << 0,
    QDX_LS = 1u << 1,
    QDX_FIND = 1u << 2,
    QDX_FILES = 1u << 3,
    QDX_FOLDERS = 1u << 4,
    QDX_DU = 1u << 5,
    QDX_VERIFY = 1u << 6,
};

// The command a word names; false for any other word.
bool QdxCatalogCommandNamed(std::string_view word, QdxCatalogCommand& command);

// Options that are refused together, with one message.
enum class QdxOptionGroup { library, findScope, filters, matching, exportFile, counts, du, verify, longLines };

struct CQdxArguments {
    std::vector<std::string> positional;
    std::optional<std::string> type, from, encoding, counts, output;
    std::optional<std::string> depth, top, sort;  // du's, as typed
    std::optional<std::string> format;            // find's in several catalogs: text, or tsv as --long
    bool readable = false;                        // du -h
    bool quick = false;                           // verify --quick
    bool summary = false;                         // verify --summary
    CSearchFilterText filters;                    // find's --size, --newer, --older, --attr, --ext, as typed
    CMatchOptions match;
    bool library = false;      // find --library
    bool longLines = false;    // find --long: each hit's size and write time too (several catalogs)
    unsigned groupsGiven = 0;  // bit 1 << QdxOptionGroup of each group given

    bool Given(QdxOptionGroup group) const { return (groupsGiven & (1u << unsigned(group))) != 0; }
    // The second positional argument (ls, files and folders: PATH), if given.
    std::optional<std::string> Path() const
    {
        return positional.size() == 2 ? std::optional<std::string>(positional[1]) : std::nullopt;
    }
};

// Every option command takes, as spelled first (the matching flags by their long names), in
// the table's order: what a find in several catalogs must take as a find in one FILE does.
std::vector<std::string> QdxOptionsTakenBy(QdxCatalogCommand command);

// Reads argv[2...]; false with problem set for an unknown option or a missing value.
bool ParseQdxArguments(int argc, char** argv, CQdxArguments& args, std::string& problem);

// When a misuse of an option is found: before FILE is looked for (--library), after it (the
// options of other commands), or by the command once the catalog was read (files --counts).
enum class QdxOptionCheck { beforeFile, afterFile, afterReading };

// The message of the first group given (of those checked at that point) that command
// refuses; null when there is none.
const char* QdxMisplacedOption(const CQdxArguments& args, QdxCatalogCommand command, QdxOptionCheck when);

// An option's value read against its words: std::nullopt for a word it does not take
// (its usage is then QdxValueUsage), the default when the option was not given.
std::optional<SearchType> QdxSearchType(const std::optional<std::string>& value);
std::optional<ExportEncoding> QdxEncoding(const std::optional<std::string>& value);
std::optional<CountDisplayMode> QdxCounts(const std::optional<std::string>& value);
// du --sort: by bytes (largest first), by path, by files (most first).
enum class QdxDuSort { size, name, count };
std::optional<QdxDuSort> QdxSortOrder(const std::optional<std::string>& value);
// find's --format in several catalogs: whether each hit's size and time follow (tsv), as
// with --long.
std::optional<bool> QdxTsvLines(const std::optional<std::string>& value);
// du's --depth (from 0; default 1) and --top (from 1; default all, as 0): std::nullopt
// for anything but decimal digits in range (the usage is then QdxValueUsage).
std::optional<unsigned> QdxDepth(const std::optional<std::string>& value);
std::optional<unsigned> QdxTop(const std::optional<std::string>& value);
enum class QdxValued { type, encoding, counts, sort, depth, top, format };
const char* QdxValueUsage(QdxValued option);

// Why find's filter options were refused, in the usage's words (empty when they were not).
std::string QdxFilterProblem(const CFilterParse& parse);
