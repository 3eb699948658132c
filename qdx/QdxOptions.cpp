/*
 * Parses the options of the catalog commands from tables of commands, option groups, options and
 * value words. ParseQdxArguments takes a known option whichever command it is for, stores its
 * value as text and marks its group as given. QdxMisplacedOption then compares the marked groups
 * with the command, one stage per call. The converters from QdxSearchType to QdxTop turn the
 * stored text into typed values, each with its own default, and give nothing for a bad one;
 * QdxValueUsage and QdxFilterProblem supply the messages.
 */
#include "QdxOptions.h"

#include "NameCodec.h"
#include "QdxCommandLine.h"

#include <iterator>

namespace {
// One bit per command, so that a refusedBy mask can be written as ALL without the takers. A new
// command left out here would have nothing refused through ALL.
constexpr unsigned ALL = QDX_INFO | QDX_LS | QDX_FIND | QDX_FILES | QDX_FOLDERS | QDX_DU | QDX_VERIFY;

constexpr struct {
    const char* name;
    QdxCatalogCommand command;
} COMMANDS[] = {
    {"info", QDX_INFO},       {"ls", QDX_LS}, {"find", QDX_FIND},     {"files", QDX_FILES},
    {"folders", QDX_FOLDERS}, {"du", QDX_DU}, {"verify", QDX_VERIFY},
};

// Who takes a group of options, who refuses it (the others pass it by), and when.
struct CGroupRow {
    QdxOptionGroup group;
    // Read by QdxOptionsTakenBy alone: it decides which names are listed for a command, not
    // whether a misuse is reported.
    unsigned takenBy;
    unsigned refusedBy;
    // Compared for equality, so a misuse is found only by a call with this very stage; a later
    // stage does not make up for a skipped one.
    QdxOptionCheck when;
    const char* misplaced;
};

// In the order the misuses are looked for.
constexpr CGroupRow GROUPS[] = {
    {QdxOptionGroup::library, QDX_FIND, ALL & ~QDX_FIND, QdxOptionCheck::beforeFile,
     "--library belongs to the find command"},
    {QdxOptionGroup::findScope, QDX_FIND, ALL & ~QDX_FIND, QdxOptionCheck::afterFile,
     "--type and --from belong to the find command"},
    {QdxOptionGroup::filters, QDX_FIND, ALL & ~QDX_FIND, QdxOptionCheck::afterFile,
     "--size, --newer, --older, --attr and --ext belong to the find command"},
    {QdxOptionGroup::matching, QDX_FIND, ALL & ~QDX_FIND, QdxOptionCheck::afterFile,
     "-i, --width, --kana, --romaji and --regex belong to the find command"},
    {QdxOptionGroup::exportFile, QDX_FILES | QDX_FOLDERS, ALL & ~(QDX_FILES | QDX_FOLDERS), QdxOptionCheck::afterFile,
     "--encoding and -o belong to the files and folders commands"},
    // info, ls and find have always passed --counts by.
    {QdxOptionGroup::counts, QDX_FOLDERS, QDX_FILES | QDX_DU, QdxOptionCheck::afterReading,
     "--counts belongs to the folders command"},
    {QdxOptionGroup::du, QDX_DU, ALL & ~QDX_DU, QdxOptionCheck::afterFile,
     "--depth, --top, --sort and -h belong to the du command"},
    {QdxOptionGroup::verify, QDX_VERIFY, ALL & ~QDX_VERIFY, QdxOptionCheck::afterFile,
     "--quick and --summary belong to the verify command (and --summary to diff)"},
    {QdxOptionGroup::longLines, QDX_FIND, ALL & ~QDX_FIND, QdxOptionCheck::afterFile,
     "--long and --format belong to the find command (and --format to diff, dupes and copies)"},
};

constexpr const char* DATE_RULE = "takes a date YYYY-MM-DD [HH:MM[:SS]] that exists, from 1601-01-01 to 9999-12-31";

// One option: a flag (flag), an option with one value (value), or a filter whose values are
// each kept (filter, with field and rule for the message of a bad one). The matching flags
// (-i, --width, ...) are MatchOptionList's, in the group matching.
struct COptionRow {
    const char* name;
    const char* alias;  // another spelling, or null
    QdxOptionGroup group;
    // Each row sets exactly one of flag, value and filter. ParseQdxArguments tests flag, then
    // filter, and otherwise writes through value, so a row with none of them would write through a
    // null member pointer.
    bool CQdxArguments::*flag = nullptr;
    // A repeated option overwrites the earlier value: --depth 1 --depth 3 leaves "3". A filter row
    // appends instead.
    std::optional<std::string> CQdxArguments::*value = nullptr;
    std::vector<std::u16string> CSearchFilterText::*filter = nullptr;
    FilterField field = FilterField::none;
    // Follows the option's name in QdxFilterProblem's message, so it begins with a verb; a filter
    // row has to have one.
    const char* rule = nullptr;
};

const COptionRow OPTIONS[] = {
    {"--library", nullptr, QdxOptionGroup::library, &CQdxArguments::library},
    {"--long", nullptr, QdxOptionGroup::longLines, &CQdxArguments::longLines},
    {"--format", nullptr, QdxOptionGroup::longLines, nullptr, &CQdxArguments::format},
    {"--type", nullptr, QdxOptionGroup::findScope, nullptr, &CQdxArguments::type},
    {"--from", nullptr, QdxOptionGroup::findScope, nullptr, &CQdxArguments::from},
    {"--encoding", nullptr, QdxOptionGroup::exportFile, nullptr, &CQdxArguments::encoding},
    {"-o", "--output", QdxOptionGroup::exportFile, nullptr, &CQdxArguments::output},
    {"--counts", nullptr, QdxOptionGroup::counts, nullptr, &CQdxArguments::counts},
    {"--depth", nullptr, QdxOptionGroup::du, nullptr, &CQdxArguments::depth},
    {"--top", nullptr, QdxOptionGroup::du, nullptr, &CQdxArguments::top},
    {"--sort", nullptr, QdxOptionGroup::du, nullptr, &CQdxArguments::sort},
    {"-h", "--human-readable", QdxOptionGroup::du, &CQdxArguments::readable},
    {"--quick", nullptr, QdxOptionGroup::verify, &CQdxArguments::quick},
    {"--summary", nullptr, QdxOptionGroup::verify, &CQdxArguments::summary},
    {"--size", nullptr, QdxOptionGroup::filters, nullptr, nullptr, &CSearchFilterText::m_sizes, FilterField::size,
     "takes +N, -N or N with a unit k, M, G, T (1024) or kB, MB, GB, TB (1000)"},
    {"--newer", nullptr, QdxOptionGroup::filters, nullptr, nullptr, &CSearchFilterText::m_newer, FilterField::newer,
     DATE_RULE},
    {"--older", nullptr, QdxOptionGroup::filters, nullptr, nullptr, &CSearchFilterText::m_older, FilterField::older,
     DATE_RULE},
    {"--attr", nullptr, QdxOptionGroup::filters, nullptr, nullptr, &CSearchFilterText::m_attributes,
     FilterField::attributes, "takes hidden, readonly, system, archive, each optionally as -NAME, none twice"},
    {"--ext", nullptr, QdxOptionGroup::filters, nullptr, nullptr, &CSearchFilterText::m_extensions,
     FilterField::extensions, "takes extensions separated by commas, without wildcards or slashes"},
};

// The words an option takes, in the order of the values they stand for.
constexpr struct {
    QdxValued option;
    // Unused places stay null. A word's index is what the converters look up, so "count" of --sort
    // at index 2 must match the third entry of ORDERS.
    const char* words[3];
    const char* usage;
} VALUES[] = {
    {QdxValued::type, {"files", "folders", "both"}, "--type takes files, folders or both"},
    {QdxValued::encoding, {"utf16le", "ansi"}, "--encoding takes utf16le or ansi"},
    {QdxValued::counts, {"off", "with", "without"}, "--counts takes off, with or without"},
    {QdxValued::sort, {"size", "name", "count"}, "--sort takes size, name or count"},
    {QdxValued::depth, {}, "--depth takes a number of levels from 0"},
    {QdxValued::top, {}, "--top takes a number of lines from 1"},
    {QdxValued::format, {"text", "tsv"}, "--format takes text or tsv"},
};

const COptionRow* OptionNamed(std::string_view name)
{
    for (const COptionRow& row : OPTIONS)
        if (name == row.name || (row.alias && name == row.alias))
            return &row;
    return nullptr;
}

void MarkGiven(CQdxArguments& args, QdxOptionGroup group) { args.groupsGiven |= 1u << unsigned(group); }

// The index of value among the option's words, absent when it was not given, -1 for
// another word.
int WordIndex(QdxValued option, const std::optional<std::string>& value, int absent)
{
    if (!value)
        return absent;
    for (const auto& row : VALUES) {
        if (row.option != option)
            continue;
        // The null test comes first because comparing a string with a null pointer is undefined;
        // --type has three words, --format only two.
        for (int i = 0; i < int(std::size(row.words)); ++i)
            if (row.words[i] && *value == row.words[i])
                return i;
    }
    return -1;
}

// The index has no upper check, so values needs an entry for each word of the option and for
// absent. With --sort=name the index is 1; an unknown word gives -1 and so nothing.
template <typename Value, size_t N> std::optional<Value> Pick(const Value (&values)[N], QdxValued option,
                                                              const std::optional<std::string>& value, int absent)
{
    const int i = WordIndex(option, value, absent);
    return i < 0 ? std::nullopt : std::optional<Value>(values[i]);
}
}  // namespace

bool QdxCatalogCommandNamed(std::string_view word, QdxCatalogCommand& command)
{
    for (const auto& c : COMMANDS) {
        if (word == c.name) {
            command = c.command;
            return true;
        }
    }
    return false;
}

bool ParseQdxArguments(int argc, char** argv, CQdxArguments& args, std::string& problem)
{
    CQdxCommandLine line(argc, argv, 2);
    std::string arg;
    while (line.NextOption(arg, args.positional)) {
        // A flag is its whole argument: --library=x is no flag.
        if (const COptionRow* row = OptionNamed(arg); row && row->flag) {
            args.*row->flag = true;
            MarkGiven(args, row->group);
            continue;
        }
        if (ParseMatchFlag(arg, args.match)) {
            MarkGiven(args, QdxOptionGroup::matching);
            continue;
        }
        std::string name = arg, value;
        bool haveValue = false;
        // Only the first "=" splits, so --from=a=b has the value "a=b", and --from= has an empty
        // value that still counts as given. An argument with one dash is not split: -o=x is looked
        // up whole and ends as unknown.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        const COptionRow* row = OptionNamed(name);
        // A flag can only get here with a value attached, as in --long=1, and is refused like an
        // unknown name.
        if (!row || row->flag) {
            problem = "unknown option " + arg;
            return false;
        }
        if (!haveValue && !line.Value(name, value, problem))
            return false;
        if (row->filter)
            (args.filters.*row->filter).push_back(Utf8ToUtf16(value));
        else
            args.*row->value = value;
        MarkGiven(args, row->group);
    }
    return true;
}

// Lists the spellings in table order, without aliases: for files that is --encoding and -o, not
// --output. The matching flags have no rows in OPTIONS, so their long names are added separately.
std::vector<std::string> QdxOptionsTakenBy(QdxCatalogCommand command)
{
    auto taken = [command](QdxOptionGroup group) {
        for (const CGroupRow& row : GROUPS)
            if (row.group == group)
                return (row.takenBy & command) != 0;
        return false;
    };
    std::vector<std::string> names;
    for (const COptionRow& row : OPTIONS)
        if (taken(row.group))
            names.emplace_back(row.name);
    if (taken(QdxOptionGroup::matching))
        for (const CMatchOptionInfo& option : MatchOptionList())
            names.emplace_back(option.m_longFlag);
    return names;
}

// The first row in table order wins: ls with both --quick and --ext gets the filters message,
// whatever order they were typed in. Null means no misuse at this stage.
const char* QdxMisplacedOption(const CQdxArguments& args, QdxCatalogCommand command, QdxOptionCheck when)
{
    for (const CGroupRow& row : GROUPS)
        if (row.when == when && (row.refusedBy & command) && args.Given(row.group))
            return row.misplaced;
    return nullptr;
}

std::optional<SearchType> QdxSearchType(const std::optional<std::string>& value)
{
    constexpr SearchType TYPES[] = {SearchType::SEARCH_FILES, SearchType::SEARCH_FOLDERS, SearchType::SEARCH_BOTH};
    return Pick(TYPES, QdxValued::type, value, 2);
}

std::optional<ExportEncoding> QdxEncoding(const std::optional<std::string>& value)
{
    constexpr ExportEncoding ENCODINGS[] = {ExportEncoding::utf16le, ExportEncoding::ansi};
    return Pick(ENCODINGS, QdxValued::encoding, value, 0);
}

std::optional<CountDisplayMode> QdxCounts(const std::optional<std::string>& value)
{
    constexpr CountDisplayMode MODES[] = {CountDisplayMode::off, CountDisplayMode::withSubfolders,
                                          CountDisplayMode::withoutSubfolders};
    return Pick(MODES, QdxValued::counts, value, 0);
}

// The optional itself tells a bad word from a good one, and its content tsv from text, so a held
// false must not be taken for a failure.
std::optional<bool> QdxTsvLines(const std::optional<std::string>& value)
{
    constexpr bool LINES[] = {false, true};
    return Pick(LINES, QdxValued::format, value, 0);
}

std::optional<QdxDuSort> QdxSortOrder(const std::optional<std::string>& value)
{
    constexpr QdxDuSort ORDERS[] = {QdxDuSort::size, QdxDuSort::name, QdxDuSort::count};
    return Pick(ORDERS, QdxValued::sort, value, 0);
}

namespace {
// Decimal digits only, nine at most: no sign, no blank, no unit.
std::optional<unsigned> Count(const std::optional<std::string>& value, unsigned absent, unsigned least)
{
    // Returned without the check against least: QdxTop gives 0 when --top is absent, while a typed
    // 0 is refused.
    if (!value)
        return absent;
    // Nine digits reach 999999999 at most, so the sum below fits a 32-bit unsigned. Leading zeros
    // count too: 0000000001 has ten digits and is refused.
    if (value->empty() || value->size() > 9)
        return std::nullopt;
    unsigned n = 0;
    for (char c : *value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + unsigned(c - '0');
    }
    if (n < least)
        return std::nullopt;
    return n;
}
}  // namespace

std::optional<unsigned> QdxDepth(const std::optional<std::string>& value) { return Count(value, 1, 0); }

// 0 can only mean that --top was not given, as typed numbers start at 1.
std::optional<unsigned> QdxTop(const std::optional<std::string>& value) { return Count(value, 0, 1); }

const char* QdxValueUsage(QdxValued option)
{
    for (const auto& row : VALUES)
        if (row.option == option)
            return row.usage;
    return "";
}

// Finds the option by the field the parse failed on, giving for example "--ext takes extensions
// separated by commas, without wildcards or slashes: a/b". Rows that are not filters are skipped,
// since their rule is null; with no matching row the result is empty.
std::string QdxFilterProblem(const CFilterParse& parse)
{
    for (const COptionRow& row : OPTIONS)
        if (row.filter && row.field == parse.m_errorField)
            return std::string(row.name) + " " + row.rule + ": " + EncodeNativeName(parse.m_strErrorValue);
    return {};
}
