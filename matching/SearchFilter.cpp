/*
 * Reads the search conditions a user types (sizes, dates, attributes, extensions) and builds one
 * CSearchFilter from them. BuildSearchFilter takes the fields in a fixed order, gives each value
 * to the parser of its kind and adds the result to the filter. The first value that does not parse
 * ends the work: the filter is emptied, and the field and value are kept for FilterErrorMessage to
 * word. The parsers write their results on success alone, so a refused value leaves the caller's
 * variables as they were.
 */
#include "SearchFilter.h"

#include "CaseFold.h"

#include <ctime>

namespace {
// Full-width ASCII (as a Japanese input method types digits and letters) as ASCII; leading
// and trailing spaces, also the ideographic space, dropped.
std::u16string Narrowed(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    // The full-width forms lie in the same order as ASCII from "!" on, so a shift is enough:
    // U+FF11 becomes 0x31, "1". Ideographic spaces become plain ones here, which lets the trimming
    // below drop them too.
    for (char16_t c : text)
        out += c >= 0xFF01 && c <= 0xFF5E ? char16_t(c - 0xFF01 + 0x21) : c == 0x3000 ? u' ' : c;
    const size_t first = out.find_first_not_of(u" \t");
    if (first == std::u16string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(u" \t") - first + 1);
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Just text is lowered, so lowerWord must already be in lower case.
bool EqualsAsciiNoCase(std::u16string_view text, std::u16string_view lowerWord)
{
    if (text.size() != lowerWord.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != lowerWord[i])
            return false;
    return true;
}

// Digits from pos on; false without any or past 2^64-1.
bool ReadNumber(std::u16string_view text, size_t& pos, uint64_t& value, size_t maxDigits = 20)
{
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        const uint64_t digit = uint64_t(text[pos] - u'0');
        // Tested before multiplying, as the product could wrap. After 1844674407370955161 a 5
        // still fits and gives 2^64-1, while a 6 is refused. A digit beyond maxDigits fails the
        // whole number instead of ending it, and leading zeros count as digits.
        if (pos - start >= maxDigits || value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++pos;
    }
    return pos > start;
}

// The factor of a unit as typed after the number ("" for bytes).
bool UnitFactor(std::u16string_view unit, uint64_t& factor)
{
    factor = 1;
    if (unit.empty() || EqualsAsciiNoCase(unit, u"b"))
        return true;
    static constexpr std::u16string_view LETTERS = u"kmgt";
    // The letter's place in the list is one less than the power of the base: "m" is at 1, so the
    // loop below multiplies twice.
    const size_t power = LETTERS.find(Lower(unit[0]));
    if (power == std::u16string_view::npos)
        return false;
    const std::u16string_view rest = unit.substr(1);
    uint64_t base;
    // A bare letter counts in 1024s like "KiB", and "kB" in 1000s: "M" is 1048576, "MB" 1000000.
    // The largest factor, 1024^4, is 2^40, so the loop cannot overflow.
    if (rest.empty() || EqualsAsciiNoCase(rest, u"ib"))
        base = 1024;
    else if (EqualsAsciiNoCase(rest, u"b"))
        base = 1000;
    else
        return false;
    for (size_t i = 0; i <= power; ++i)
        factor *= base;
    return true;
}

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12, as it indexes the table; ParseDateBound tests that first.
int DaysInMonth(int year, int month)
{
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

// "NN" at pos after the separator sep (when sep is not 0).
bool ReadField(std::u16string_view text, size_t& pos, char16_t sep, uint64_t& value, size_t digits)
{
    // digits is an upper limit, so "1" and "01" both do for a month. pos may have moved even when
    // this fails; the callers then give up on the text.
    if (sep) {
        if (pos >= text.size() || text[pos] != sep)
            return false;
        ++pos;
    }
    const size_t start = pos;
    return ReadNumber(text, pos, value, digits) && pos - start >= 1;
}

bool IsExtensionSeparator(char16_t c) { return c == u',' || c == u';' || c == u' ' || c == u'\t' || c == u'、'; }

// Runs of separators are skipped, so "a,,b" gives "a" and "b" and no empty item between. item is a
// view into text, which must outlive it; pos carries the place from call to call, starting at 0.
bool NextListItem(std::u16string_view text, size_t& pos, std::u16string_view& item, bool (*separator)(char16_t))
{
    while (pos < text.size() && separator(text[pos]))
        ++pos;
    if (pos >= text.size())
        return false;
    const size_t start = pos;
    while (pos < text.size() && !separator(text[pos]))
        ++pos;
    item = text.substr(start, pos - start);
    return true;
}
}  // namespace

bool CSearchFilter::HasExtension(std::u16string_view name) const
{
    // The end of the name is compared, not what follows its last dot, so an extension with a dot
    // inside works: "tar.gz" is found in "x.tar.gz".
    for (const std::u16string& extension : m_extensions) {
        // Something must come before the dot: ".mp4" alone is a name, not an extension.
        if (name.size() < extension.size() + 2)
            continue;
        const size_t dot = name.size() - extension.size() - 1;
        if (name[dot] == u'.' && EqualsNoCase(name.substr(dot + 1), extension))
            return true;
    }
    return false;
}

bool ParseSizeBound(std::u16string_view typed, SizeRelation& relation, uint64_t& bytes)
{
    const std::u16string text = Narrowed(typed);
    size_t pos = 0;
    SizeRelation sign = SizeRelation::exactly;
    // Without a sign the size must be met exactly. A full-width sign has already been narrowed.
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
        sign = text[0] == u'+' ? SizeRelation::more : SizeRelation::less;
        ++pos;
    }
    uint64_t number;
    if (!ReadNumber(text, pos, number))
        return false;
    while (pos < text.size() && text[pos] == u' ')  // "100 MB"
        ++pos;
    uint64_t factor;
    // Dividing shows whether the product would pass 2^64-1; zero is let through first, as it
    // cannot be divided by. "16777215T" fits, "16777216T" would be 2^64 and is refused.
    if (!UnitFactor(std::u16string_view(text).substr(pos), factor) || (number != 0 && factor > UINT64_MAX / number))
        return false;
    relation = sign;
    bytes = number * factor;
    return true;
}

bool ParseDateBound(std::u16string_view typed, uint64_t& fileTime)
{
    const std::u16string text = Narrowed(typed);
    size_t pos = 0;
    uint64_t year, month, day, hour = 0, minute = 0, second = 0;
    // ReadField takes up to four digits, so pos != 4 refuses the shorter years. A year with
    // nothing after it is refused too.
    if (!ReadField(text, pos, 0, year, 4) || pos != 4 || pos >= text.size())
        return false;
    // The separator found after the year must also stand before the day: "2024/01/31" is read,
    // "2024-01/31" is not.
    const char16_t sep = text[pos];
    if (sep != u'-' && sep != u'/')
        return false;
    if (!ReadField(text, pos, sep, month, 2) || !ReadField(text, pos, sep, day, 2))
        return false;
    // The time may be left out and is then midnight. If given, it needs hour and minute; seconds
    // are optional, and nothing may follow.
    if (pos < text.size()) {
        if (text[pos] != u' ' && text[pos] != u'T')
            return false;
        ++pos;
        if (!ReadField(text, pos, 0, hour, 2) || !ReadField(text, pos, u':', minute, 2))
            return false;
        if (pos < text.size() && !ReadField(text, pos, u':', second, 2))
            return false;
        if (pos != text.size())
            return false;
    }
    // The order matters: the month is checked before DaysInMonth uses it. A day the month lacks,
    // such as 2023-02-29, is refused here, as mktime would turn it into March 1.
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > uint64_t(DaysInMonth(int(year), int(month))) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    struct tm local = {};
    local.tm_year = int(year) - 1900;
    local.tm_mon = int(month) - 1;
    local.tm_mday = int(day);
    local.tm_hour = int(hour);
    local.tm_min = int(minute);
    local.tm_sec = int(second);
    local.tm_isdst = -1;  // as the views: whatever the zone's rule is on that day
    // mktime takes the fields as local time, so the same text gives another instant in another
    // time zone.
    const time_t seconds = std::mktime(&local);
    if (seconds == time_t(-1) && !(local.tm_year == 69 && local.tm_mon == 11 && local.tm_mday == 31))
        return false;
    // 100 ns units since 1601-01-01 UTC; 11644473600 s lie between 1601 and 1970.
    constexpr int64_t EPOCH_DIFFERENCE = 11644473600;
    const int64_t since1601 = int64_t(seconds) + EPOCH_DIFFERENCE;
    // The first hours of 1601 in a zone ahead of UTC fall before the count begins and become 0.
    // 1970-01-01 00:00 UTC gives 116444736000000000.
    fileTime = since1601 <= 0 ? 0 : uint64_t(since1601) * 10000000u;
    return true;
}

bool ParseAttributeList(std::u16string_view typed, uint32_t& required, uint32_t& excluded)
{
    const std::u16string text = Narrowed(typed);
    struct Name {
        std::u16string_view word;
        uint32_t bit;
    };
    static constexpr Name NAMES[] = {
        {u"hidden", FILE_ATTRIBUTE_HIDDEN},      {u"readonly", FILE_ATTRIBUTE_READONLY},
        {u"read-only", FILE_ATTRIBUTE_READONLY}, {u"system", FILTER_ATTRIBUTE_SYSTEM},
        {u"archive", FILTER_ATTRIBUTE_ARCHIVE},
    };
    uint32_t with = 0, without = 0;
    size_t pos = 0;
    std::u16string_view item;
    bool any = false;
    // The words are separated by commas or spaces, and the list is ANDed by its reader through two
    // masks: "hidden,-system" asks for one bit and refuses the other.
    while (NextListItem(text, pos, item, [](char16_t c) { return c == u',' || c == u' '; })) {
        bool negated = false;
        // "-hidden" and "no-hidden" mean the same. A lone "-" leaves an empty word, which matches
        // no name and is refused below.
        if (item.starts_with(u"-")) {
            negated = true;
            item.remove_prefix(1);
        } else if (item.size() > 3 && EqualsAsciiNoCase(item.substr(0, 3), u"no-")) {
            negated = true;
            item.remove_prefix(3);
        }
        uint32_t bit = 0;
        for (const Name& name : NAMES)
            if (EqualsAsciiNoCase(item, name.word))
                bit = name.bit;
        // One unknown word refuses the whole list, so a misspelt attribute is reported and not
        // passed over.
        if (!bit)
            return false;
        (negated ? without : with) |= bit;
        any = true;
    }
    if (!any || (with & without))  // nothing named, or one attribute both asked for and refused
        return false;
    required = with;
    excluded = without;
    return true;
}

bool ParseExtensionList(std::u16string_view text, std::vector<std::u16string>& extensions)
{
    std::vector<std::u16string> found;
    size_t pos = 0;
    std::u16string_view item;
    while (NextListItem(text, pos, item, [](char16_t c) { return IsExtensionSeparator(c) || c == 0x3000; })) {
        // "*.mp4", ".mp4" and "mp4" all become "mp4", the form HasExtension expects, without the
        // dot.
        if (item.starts_with(u"*"))
            item.remove_prefix(1);
        if (item.starts_with(u"."))
            item.remove_prefix(1);
        // What is left must be able to end a file name: "*." leaves nothing, and a wildcard
        // further in, as in "mp?", is refused because extensions are compared literally.
        if (item.empty() || item.size() > MAX_FILE_NAME || item.back() == u'.' ||
            item.find_first_of(u"*?\\/") != std::u16string_view::npos)
            return false;
        found.emplace_back(item);
    }
    // Added once the whole list has been read, so a bad item adds none of the others. A text of
    // separators alone adds nothing and is still accepted.
    extensions.insert(extensions.end(), found.begin(), found.end());
    return true;
}

CFilterParse BuildSearchFilter(const CSearchFilterText& text)
{
    CFilterParse parse;
    CSearchFilter& filter = parse.m_filter;
    // Conditions already taken from earlier values are dropped as well, so a refused parse never
    // carries half a filter.
    auto refuse = [&](FilterField field, const std::u16string& value) {
        parse.m_errorField = field;
        parse.m_strErrorValue = value;
        parse.m_filter = CSearchFilter();
        return parse;
    };
    for (const std::u16string& value : text.m_sizes) {
        SizeRelation relation;
        uint64_t bytes;
        if (!ParseSizeBound(value, relation, bytes))
            return refuse(FilterField::size, value);
        // The filter's bounds include their own value, so "more" and "less" move by one byte:
        // "+100" becomes at least 101, "-1k" at most 1023. The two ends of the range, where that
        // step would wrap, are handled apart.
        switch (relation) {
        case SizeRelation::more:
            if (bytes == UINT64_MAX)
                filter.SizeAtMost(0), filter.SizeAtLeast(1);  // nothing is larger: an empty range
            else
                filter.SizeAtLeast(bytes + 1);
            break;
        case SizeRelation::less:
            if (bytes == 0)
                filter.SizeAtLeast(1), filter.SizeAtMost(0);  // nothing is smaller than 0 bytes
            else
                filter.SizeAtMost(bytes - 1);
            break;
        case SizeRelation::exactly:
            filter.SizeAtLeast(bytes);
            filter.SizeAtMost(bytes);
            break;
        }
    }
    // A date without a time is midnight at its start, so as a newer bound it takes in that day,
    // and as an older bound it leaves the day out.
    for (const std::u16string& value : text.m_newer) {
        uint64_t time;
        if (!ParseDateBound(value, time))
            return refuse(FilterField::newer, value);
        filter.WrittenAtOrAfter(time);
    }
    for (const std::u16string& value : text.m_older) {
        uint64_t time;
        if (!ParseDateBound(value, time))
            return refuse(FilterField::older, value);
        filter.WrittenBefore(time);
    }
    for (const std::u16string& value : text.m_attributes) {
        uint32_t required, excluded;
        // ParseAttributeList finds a contradiction within one value; these tests find one between
        // values, such as "hidden" followed by "no-hidden". The later value is the one reported.
        if (!ParseAttributeList(value, required, excluded) || (required & filter.Excluded()) ||
            (excluded & filter.Required()))
            return refuse(FilterField::attributes, value);
        filter.RequireAttributes(required);
        filter.ExcludeAttributes(excluded);
    }
    for (const std::u16string& value : text.m_extensions) {
        std::vector<std::u16string> extensions;
        if (!ParseExtensionList(value, extensions))
            return refuse(FilterField::extensions, value);
        for (std::u16string& extension : extensions)
            filter.AddExtension(std::move(extension));
    }
    return parse;
}

// The refused value is shown as it was typed, before any narrowing. A parse without an error gives
// an empty text.
std::u16string FilterErrorMessage(const CFilterParse& parse)
{
    std::u16string text;
    switch (parse.m_errorField) {
    case FilterField::none:
        return {};
    case FilterField::size:
        text = u"サイズの指定が正しくありません: ";
        text += parse.m_strErrorValue;
        text += u"\n数字に単位 k, M, G (1024 倍ずつ) または kB, MB, GB (1000 倍ずつ) を付けて指定してください。";
        return text;
    case FilterField::newer:
    case FilterField::older:
        text = u"日付の指定が正しくありません: ";
        text += parse.m_strErrorValue;
        text += u"\n2024-01-31 のように指定してください。";
        return text;
    case FilterField::attributes:
        text = u"属性の指定が正しくありません: ";
        text += parse.m_strErrorValue;
        return text;
    case FilterField::extensions:
        text = u"拡張子の指定が正しくありません: ";
        text += parse.m_strErrorValue;
        text += u"\nmp4,mkv のようにカンマで区切って指定してください。";
        return text;
    }
    return text;
}
