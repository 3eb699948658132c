#pragma once
// What a test may change in the catalog library, all in one place. A library takes them with
// CCatalogLibrary::SetTestOptions; outside tests every member stays null, and the library
// reads it as a plain member.

#include <functional>
#include <string>

struct stat;

struct CLibraryTestOptions {
    // Stands in for stat(2) wherever Refresh looks at a watched folder or an entry's file
    // (a test makes one slow, or changes the files or the list meanwhile).
    using StatFunction = std::function<int(const std::string& path, struct stat& st)>;
    StatFunction m_stat;
};
