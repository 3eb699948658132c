// The search filter's texts (one parser for the dialog and qdx) and what a filter passes.
#include "SearchFilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {
// Makes UTF-16 text printable in test messages: ASCII units stay, each other unit becomes "?", so
// "＋１００Ｍ" shows as five question marks. Different texts can look alike here, so the result goes
// into messages and is not compared.
std::string Shown(std::u16string_view text)
{
    std::string s;
    for (char16_t c : text)
        s += c < 0x80 ? char(c) : '?';
    return s;
}

// A fixed zone without daylight saving, nine hours east of UTC, for the length of a test.
class CZone {
public:
    // Setting TZ changes the whole process, so the object must live for as long as local times are
    // worked out. tzset makes the C library take up the new value.
    explicit CZone(const char* zone)
    {
        // The old value is copied before setenv runs, because the pointer getenv returns need not
        // stay valid once the environment changes.
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~CZone()
    {
        // A TZ that was not set is removed again rather than set to "", which the C library would
        // read as a zone setting of its own. The second tzset is needed for later tests to see the
        // old zone.
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Without a value when TZ was not set at all, which is kept apart from TZ set to an empty
    // text.
    std::optional<std::string> m_old;
};

// FILETIME of a Unix time in seconds.
uint64_t FileTime(int64_t unixSeconds) { return uint64_t(unixSeconds + 11644473600) * 10000000u; }

// Builds the filter for texts a test expects to be accepted. A refusal is recorded as a failure
// with the refused value, and the test goes on with whatever filter the parse holds.
CSearchFilter Filter(const CSearchFilterText& text)
{
    const CFilterParse parse = BuildSearchFilter(text);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a filter.
    EXPECT_TRUE(parse.Ok()) << Shown(parse.m_strErrorValue);
    return parse.m_filter;
}
}  // namespace

// A unit letter alone or with "iB" counts in powers of 1024, a letter followed by "B" in powers of
// 1000: "1K" and "1KiB" are 1024, "1kB" is 1000. The sign picks the relation, and no sign means
// exactly.
TEST(SearchFilterText, SizesWithEachUnitAndSign)
{
    struct Case {
        std::u16string_view text;
        bool ok;
        SizeRelation relation;
        uint64_t bytes;
    };
    const SizeRelation more = SizeRelation::more, less = SizeRelation::less, exactly = SizeRelation::exactly;
    // In the refused rows the relation and bytes are only fillers and are not compared.
    // "16777216T" is 2^24 times 2^40, one more than 64 bits hold; unchecked multiplication would
    // wrap to 0 and accept it.
    const Case cases[] = {
        {u"+100M", true, more, 100ull << 20},
        {u"-1k", true, less, 1024},
        {u"4096", true, exactly, 4096},
        {u"7B", true, exactly, 7},
        {u"1K", true, exactly, 1024},
        {u"1KiB", true, exactly, 1024},
        {u"1kB", true, exactly, 1000},
        {u"1kb", true, exactly, 1000},
        {u"+2G", true, more, 2ull << 30},
        {u"+2GB", true, more, 2000000000},
        {u"3m", true, exactly, 3ull << 20},
        {u"3MB", true, exactly, 3000000},
        {u"1T", true, exactly, 1ull << 40},
        {u"1TB", true, exactly, 1000000000000},
        {u" 100 MB ", true, exactly, 100000000},
        {u"＋１００Ｍ", true, more, 100ull << 20},  // as a Japanese input method types it
        {u"-0", true, less, 0},
        {u"18446744073709551615", true, exactly, UINT64_MAX},
        {u"", false, exactly, 0},
        {u"+", false, exactly, 0},
        {u"k", false, exactly, 0},
        {u"1.5M", false, exactly, 0},
        {u"1X", false, exactly, 0},
        {u"1MBB", false, exactly, 0},
        {u"1Mi", false, exactly, 0},
        {u"+-1", false, exactly, 0},
        {u"--1", false, exactly, 0},
        {u"18446744073709551616", false, exactly, 0},  // 2^64
        {u"16777216T", false, exactly, 0},             // 2^64 bytes
        {u"1 k B", false, exactly, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        SizeRelation relation = SizeRelation::more;
        // No row expects 99, so this start value shows both an accepted text whose size was not
        // written and a refused one that wrote something.
        uint64_t bytes = 99;
        ASSERT_EQ(ParseSizeBound(c.text, relation, bytes), c.ok);
        if (c.ok) {
            EXPECT_EQ(relation, c.relation);
            EXPECT_EQ(bytes, c.bytes);
        } else {
            EXPECT_EQ(bytes, 99u);  // left alone
        }
    }
}

// More and less are strict, exactly is one value, several bounds narrow together: the
// edges where "+1k" and "1k" differ from what GNU find's rounding would give.
TEST(SearchFilterText, SizeBoundsAreExactBytes)
{
    struct Case {
        std::vector<std::u16string> sizes;
        std::vector<uint64_t> pass, fail;
    };
    // "+1k" with "-1M" passes 1025 to 1048575. The bounds at the ends of the range must pass
    // nothing: stepping below 0 or above UINT64_MAX would wrap and let sizes through.
    const Case cases[] = {
        {{u"-1k"}, {0, 1, 1023}, {1024, 1025}},
        {{u"+1k"}, {1025, UINT64_MAX}, {0, 1023, 1024}},
        {{u"1k"}, {1024}, {1023, 1025}},
        {{u"+1k", u"-1M"}, {1025, (1u << 20) - 1}, {1024, 1u << 20}},
        {{u"-0"}, {}, {0, 1}},
        {{u"+18446744073709551615"}, {}, {UINT64_MAX}},
        {{u"+10", u"-5"}, {}, {3, 7, 12}},  // an empty range, not an error
    };
    for (const Case& c : cases) {
        const CSearchFilter filter = Filter({.m_sizes = c.sizes});
        // A folder has no size to test, so a size bound limits the search to files, even when its
        // range is empty.
        EXPECT_TRUE(filter.FilesOnly());
        for (uint64_t size : c.pass)
            EXPECT_TRUE(filter.AcceptsFile(u"a", size, 0, 0)) << Shown(c.sizes[0]) << " " << size;
        for (uint64_t size : c.fail)
            EXPECT_FALSE(filter.AcceptsFile(u"a", size, 0, 0)) << Shown(c.sizes[0]) << " " << size;
    }
}

TEST(SearchFilterText, DatesAreLocalTimeAndMustExist)
{
    // Stays in force to the end of the test, since the filter built after the table reads its
    // dates as local time too. POSIX writes the offset with the sign reversed: "-9" is nine hours
    // east of UTC.
    const CZone tokyo("JST-9");
    // 1704067200 is midnight UTC on that day; midnight in Tokyo comes nine hours earlier, at
    // 1704034800.
    const int64_t newYear2024 = 1704067200 - 9 * 3600;  // 2024-01-01 00:00 in Tokyo
    struct Case {
        std::u16string_view text;
        std::optional<uint64_t> fileTime;
    };
    // 29 February is 31 + 28 = 59 days after New Year. 1900 was no leap year, being divisible by
    // 100 but not by 400. 09:00 in Tokyo on 1601-01-01 is FILETIME 0, the lowest there is, so 0 is
    // a valid answer and only the return value tells a refusal.
    const Case cases[] = {
        {u"2024-01-01", FileTime(newYear2024)},
        {u"2024/01/01", FileTime(newYear2024)},
        {u"2024-1-1", FileTime(newYear2024)},
        {u"2024-01-01 12:30", FileTime(newYear2024 + int64_t{12} * 3600 + int64_t{30} * 60)},
        {u"2024-01-01T23:59:59", FileTime(newYear2024 + 86399)},
        {u"２０２４－０１－０１", FileTime(newYear2024)},
        {u"2024-02-29", FileTime(newYear2024 + int64_t{59} * 86400)},
        {u"1970-01-01 09:00", FileTime(0)},
        {u"1601-01-01 09:00", 0},
        {u"2023-02-29", std::nullopt},
        {u"1900-02-29", std::nullopt},
        {u"2024-04-31", std::nullopt},
        {u"2024-13-01", std::nullopt},
        {u"2024-00-10", std::nullopt},
        {u"2024-01-00", std::nullopt},
        {u"2024-01-01 24:00", std::nullopt},
        {u"2024-01-01 12:60", std::nullopt},
        {u"2024-01-01 12", std::nullopt},
        {u"2024-01/01", std::nullopt},
        {u"24-01-01", std::nullopt},
        {u"02024-01-01", std::nullopt},
        {u"1600-12-31", std::nullopt},
        {u"2024-01-01x", std::nullopt},
        {u"yesterday", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        // A refused text must leave this 7 in place; value_or(7) below checks that with the same
        // line that checks the accepted dates.
        uint64_t fileTime = 7;
        ASSERT_EQ(ParseDateBound(c.text, fileTime), c.fileTime.has_value());
        EXPECT_EQ(fileTime, c.fileTime.value_or(7));
    }
    // Newer takes the moment itself, older stops just before it.
    const CSearchFilter filter = Filter({.m_newer = {u"2024-01-01"}, .m_older = {u"2024-01-02"}});
    // Folders have a time as well, so date bounds alone do not limit the search to files.
    EXPECT_FALSE(filter.FilesOnly());
    // The range is half open: start passes, end does not. A FILETIME unit is 100 ns, so end - 1 is
    // the last moment of 1 January.
    const uint64_t start = FileTime(newYear2024), end = FileTime(newYear2024 + 86400);
    EXPECT_FALSE(filter.AcceptsFile(u"a", 0, 0, start - 1));
    EXPECT_TRUE(filter.AcceptsFile(u"a", 0, 0, start));
    EXPECT_TRUE(filter.AcceptsFile(u"a", 0, 0, end - 1));
    EXPECT_FALSE(filter.AcceptsFile(u"a", 0, 0, end));
    EXPECT_TRUE(filter.AcceptsFolder(FILE_ATTRIBUTE_DIRECTORY, start));
    EXPECT_FALSE(filter.AcceptsFolder(FILE_ATTRIBUTE_DIRECTORY, end));
}

TEST(SearchFilterText, AttributeLists)
{
    struct Case {
        std::u16string_view text;
        bool ok;
        uint32_t required, excluded;
    };
    const uint32_t hidden = FILE_ATTRIBUTE_HIDDEN, readOnly = FILE_ATTRIBUTE_READONLY;
    const uint32_t system = FILTER_ATTRIBUTE_SYSTEM, archive = FILTER_ATTRIBUTE_ARCHIVE;
    // A leading "-" or "no-" excludes, but the dash inside "read-only" is part of the name. Case
    // and blanks around a name do not count. One attribute both required and excluded is refused,
    // as nothing could meet it.
    const Case cases[] = {
        {u"hidden", true, hidden, 0},
        {u"hidden,-system", true, hidden, system},
        {u"no-readonly, Archive", true, archive, readOnly},
        {u"read-only,HIDDEN", true, readOnly | hidden, 0},
        {u"-hidden,-readonly,-system,-archive", true, 0, hidden | readOnly | system | archive},
        {u"hidden,-hidden", false, 0, 0},
        {u"hidden,bogus", false, 0, 0},
        {u"-", false, 0, 0},
        {u"no-", false, 0, 0},
        {u",", false, 0, 0},
        {u"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        // Both must still be 77 after a refusal, also for "hidden,bogus", where the first name was
        // good: nothing is written until the whole list is accepted.
        uint32_t required = 77, excluded = 77;
        ASSERT_EQ(ParseAttributeList(c.text, required, excluded), c.ok);
        EXPECT_EQ(required, c.ok ? c.required : 77u);
        EXPECT_EQ(excluded, c.ok ? c.excluded : 77u);
    }
    // Two lists that contradict each other are refused too.
    EXPECT_EQ(BuildSearchFilter({.m_attributes = {u"hidden", u"-hidden"}}).m_errorField, FilterField::attributes);
    const CSearchFilter filter = Filter({.m_attributes = {u"hidden,-system"}});
    // Attributes the list does not name are not looked at, so read-only does no harm here.
    EXPECT_TRUE(filter.AcceptsFile(u"a", 0, hidden | readOnly, 0));
    EXPECT_FALSE(filter.AcceptsFile(u"a", 0, hidden | system, 0));
    EXPECT_FALSE(filter.AcceptsFile(u"a", 0, FILE_ATTRIBUTE_NORMAL, 0));
    EXPECT_TRUE(filter.AcceptsFolder(FILE_ATTRIBUTE_DIRECTORY | hidden, 0));
}

TEST(SearchFilterText, ExtensionListsWithDotsAndCase)
{
    struct Case {
        std::u16string_view list;
        bool ok;
        std::vector<std::u16string_view> pass, fail;
    };
    // An extension matches at the end of a name, after a dot that has something before it: "mp4"
    // takes "x.y.mp4" but not ".mp4" or "a_mp4". So "gz" takes "a.tar.gz", while "tar.gz" does not
    // take a file named just "tar.gz". A leading "." or "*." is dropped; a wildcard elsewhere is
    // refused.
    const Case cases[] = {
        {u"mp4,mkv", true, {u"a.mp4", u"b.MKV", u"x.y.mp4"}, {u"mp4", u".mp4", u"a.mp4x", u"a_mp4", u"a.txt"}},
        {u".MP4; *.mkv 、avi", true, {u"a.mp4", u"a.Mkv", u"a.avi"}, {u"a.mov"}},
        {u"tar.gz", true, {u"a.tar.gz", u"a.TAR.GZ"}, {u"a.gz", u"tar.gz"}},
        {u"gz", true, {u"a.tar.gz"}, {u"a.tgz"}},
        {u"ｊｐｇ", true, {u"写真.ＪＰＧ"}, {u"写真.jpg"}},  // full-width letters fold among themselves
        {u"é", true, {u"café.É"}, {u"cafe.e"}},
        {u"*", false, {}, {}},
        {u"a*b", false, {}, {}},
        {u"m?v", false, {}, {}},
        {u"mp4.", false, {}, {}},
        {u"a/b", false, {}, {}},
        {u".", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.list));
        std::vector<std::u16string> extensions;
        ASSERT_EQ(ParseExtensionList(c.list, extensions), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(extensions.empty());
            continue;
        }
        const CSearchFilter filter = Filter({.m_extensions = {std::u16string(c.list)}});
        EXPECT_TRUE(filter.FilesOnly());
        // Refused whatever its name: AcceptsFolder is not even given one.
        EXPECT_FALSE(filter.AcceptsFolder(FILE_ATTRIBUTE_DIRECTORY, 0));
        for (std::u16string_view name : c.pass)
            EXPECT_TRUE(filter.AcceptsFile(name, 0, 0, 0)) << Shown(name);
        for (std::u16string_view name : c.fail)
            EXPECT_FALSE(filter.AcceptsFile(name, 0, 0, 0)) << Shown(name);
    }
    // Only separators: nothing asked, nothing refused.
    std::vector<std::u16string> none;
    EXPECT_TRUE(ParseExtensionList(u" , ;", none));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(Filter({.m_extensions = {u" , "}}).IsEmpty());
}

// The first value refused names its field, and the dialog's text shows it with the rule.
TEST(SearchFilterText, RefusalsNameTheFieldAndTheValue)
{
    struct Case {
        CSearchFilterText text;
        FilterField field;
        std::u16string_view message;
    };
    // In the first row "+1M" is good, so the message must show "10X", the value that failed, and
    // not the first of its field.
    const Case cases[] = {
        {{.m_sizes = {u"+1M", u"10X"}}, FilterField::size, u"サイズの指定が正しくありません: 10X"},
        {{.m_newer = {u"2024-02-30"}}, FilterField::newer, u"日付の指定が正しくありません: 2024-02-30"},
        {{.m_older = {u"soon"}}, FilterField::older, u"日付の指定が正しくありません: soon"},
        {{.m_attributes = {u"secret"}}, FilterField::attributes, u"属性の指定が正しくありません: secret"},
        {{.m_extensions = {u"*.*"}}, FilterField::extensions, u"拡張子の指定が正しくありません: *.*"},
    };
    for (const Case& c : cases) {
        const CFilterParse parse = BuildSearchFilter(c.text);
        EXPECT_FALSE(parse.Ok());
        EXPECT_EQ(parse.m_errorField, c.field);
        // Nothing of the good values before the refused one stays in the filter. An empty filter
        // is also what a form left blank gives, so a caller has to ask Ok() to tell the two apart.
        EXPECT_TRUE(parse.m_filter.IsEmpty());
        // Only the beginning is compared, since the rule for the field follows the value.
        EXPECT_TRUE(FilterErrorMessage(parse).starts_with(c.message)) << Shown(c.message);
    }
    const CFilterParse fine = BuildSearchFilter({});
    EXPECT_TRUE(fine.Ok());
    EXPECT_TRUE(fine.m_filter.IsEmpty());
    EXPECT_EQ(FilterErrorMessage(fine), u"");
}
