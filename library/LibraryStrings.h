#pragma once
// The library's messages for the user, in one place.

#include <string>
#include <string_view>

// "%1 ..." with the file-system path (bytes) put in; the system's reason for errno appended.
std::u16string LibraryFileError(int errnoValue, std::string_view path);
// The database refused: what was being done and SQLite's own words.
std::u16string LibraryDatabaseError(std::string_view sqliteText);
std::u16string LibraryNewerSchema(int version);
std::u16string LibraryNotACatalog(std::string_view path);
std::u16string LibraryNoSuchEntry();
std::u16string LibraryLabelTaken(std::u16string_view label);
std::u16string LibraryEmptyLabel();
std::u16string LibraryNotAFolder(std::string_view path);
std::u16string LibraryNotWatched(std::string_view path);
