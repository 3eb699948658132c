/*
 * Builds the example tree in memory and writes it to the given path, and turns UTC calendar fields
 * into file times.
 */
#include "TestCatalog.h"

#include <ctime>

void StoreExampleCatalog(const std::string& path)
{
    CTestCatalog c;
    CFolderInfo& root = c.Root();
    c.AddFile(root, u"a.txt", 10, FileTimeUtc(2024, 3, 5, 9, 7));
    CFolderInfo& docs = c.AddFolder(root, u"Docs");
    c.AddFile(docs, u"b.doc", 1000);
    c.AddFile(docs, u"c.doc", 2000);
    c.AddFile(docs, u"C.DOC", 5);
    CFolderInfo& old = c.AddFolder(docs, u"Old");
    c.AddFile(old, u"d.doc", 3000);
    c.AddFolder(root, u"Music");
    c.Store(path);
}

uint64_t FileTimeUtc(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    const int64_t seconds = int64_t(timegm(&tm));
    // 11644473600 is the number of seconds from 1601 to 1970, so 1970-01-01 00:00 gives
    // 116444736000000000.
    return uint64_t(seconds + 11644473600LL) * 10000000ULL;
}
