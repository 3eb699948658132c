/*
 * Pins the exact text of the file list and folder labels: grouped numbers, sizes in k, local dates
 * and the count and size after a folder's name. Label tests build a small folder tree or set a
 * folder's totals directly, then compare whole strings. The date test changes the process-wide
 * time zone, so it must put it back before it ends.
 */
#include "FileListText.h"
#include "FolderLabel.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using testtree::CTestTree;

TEST(FormatWithCommas, GroupsOfThree)
{
    EXPECT_EQ(FormatWithCommas(0), u"0");
    EXPECT_EQ(FormatWithCommas(999), u"999");
    EXPECT_EQ(FormatWithCommas(1000), u"1,000");
    EXPECT_EQ(FormatWithCommas(1234567), u"1,234,567");
    // The largest 64-bit value has 20 digits, so its leading group holds two.
    EXPECT_EQ(FormatWithCommas(18446744073709551615ull), u"18,446,744,073,709,551,615");
}

TEST(FormatSizeKB, DividesByThousandAndAddsOne)
{
    EXPECT_EQ(FormatSizeKB(0), u"1k");
    EXPECT_EQ(FormatSizeKB(999), u"1k");
    EXPECT_EQ(FormatSizeKB(1000), u"2k");
    // 1234567 / 1000 is 1234, and the added one gives 1,235; exact thousands go up too.
    EXPECT_EQ(FormatSizeKB(1234567), u"1,235k");
}

TEST(FormatFileDate, LocalTimeWithTheOffsetOfThatDate)
{
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    // Tells an unset TZ from an empty one, which saved alone cannot.
    const bool hadTz = std::getenv("TZ") != nullptr;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    // 2024-03-05 08:07:30 UTC is 09:07 in Berlin (winter time).
    const uint64_t EPOCH = 11644473600ull;
    // FILETIME counts 100 ns ticks from 1601, hence the shift in seconds and the factor of ten
    // million.
    const uint64_t winter = (EPOCH + 1709626050ull) * 10000000ull;
    EXPECT_EQ(FormatFileDate(FILETIME::FromValue(winter)), u"2024/03/05 09:07");
    // 2024-07-01 12:00 UTC is 14:00 in Berlin (summer time), whatever the date today.
    const uint64_t summer = (EPOCH + 1719835200ull) * 10000000ull;
    EXPECT_EQ(FormatFileDate(FILETIME::FromValue(summer)), u"2024/07/01 14:00");
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    // The same instant under the new zone: 08:07 plus nine hours, so an offset kept from the
    // earlier calls would fail here.
    EXPECT_EQ(FormatFileDate(FILETIME::FromValue(winter)), u"2024/03/05 17:07");
    if (hadTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(MakeFolderLabel, AllThreeModes)
{
    CTestTree tree;
    CFolderInfo& photos = tree.AddFolder(tree.Root(), u"Photos");
    // With the 1000 bytes in Inner, the subtree totals 5,954,758,656.
    tree.AddFile(photos, u"big.raw", 5954758656ull - 1000);
    CFolderInfo& inner = tree.AddFolder(photos, u"Inner");
    tree.AddFile(inner, u"x", 1000);
    tree.Finish();
    EXPECT_EQ(MakeFolderLabel(photos, CountDisplayMode::off), u"Photos");
    EXPECT_EQ(MakeFolderLabel(photos, CountDisplayMode::withSubfolders), u"Photos : 2 / 5,678.9MB");
    // 5,954,757,656 bytes: the tenth is floor(floor(s / 1024) * 10 / 1024) mod 10 = 8.
    EXPECT_EQ(MakeFolderLabel(photos, CountDisplayMode::withoutSubfolders), u"Photos : 1 / 5,678.8MB");
    EXPECT_EQ(MakeFolderLabel(tree.Root(), CountDisplayMode::off), u"");
    // Photos' files don't count as the root's own, and the empty name still gets its separator.
    EXPECT_EQ(MakeFolderLabel(tree.Root(), CountDisplayMode::withoutSubfolders), u" : 0 / 0.0MB");
}

TEST(MakeFolderLabel, ReferenceExample)
{
    // 1,234 files and 5,954,758,656 bytes: Photos : 1,234 / 5,678.9MB.
    CTestTree tree;
    CFolderInfo& photos = tree.AddFolder(tree.Root(), u"Photos");
    photos.m_fileCount = 1234;
    photos.m_totalSize = 5954758656ll;
    EXPECT_EQ(MakeFolderLabel(photos, CountDisplayMode::withSubfolders), u"Photos : 1,234 / 5,678.9MB");
    // Truncated, never rounded: 1,048,575 bytes are 0.9MB, 1,048,576 are 1.0MB.
    photos.m_totalSize = 1048575;
    // 1048575 / 1024 is 1023, and 10230 / 1024 is 9 tenths.
    EXPECT_EQ(MakeFolderLabel(photos, CountDisplayMode::withSubfolders), u"Photos : 1,234 / 0.9MB");
    photos.m_totalSize = 1048576;
    EXPECT_EQ(MakeFolderLabel(photos, CountDisplayMode::withSubfolders), u"Photos : 1,234 / 1.0MB");
}
