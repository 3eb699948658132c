#pragma once
// The library's messages for the user, in one place.

#include <string>
#include <string_view>

// "%1 ..." with the file-system path (bytes) put in; the system's reason for errno appended.
std::u16string LibraryFileError(int errnoValue, std::string_view path);
// The database refused: SQLite's own words, or the plain reason where there is one (a full
// disk, a library that may not be written, another program writing). code: SQLite's
// (extended) result code; systemErrno: the system's error behind it, 0 when none.
std::u16string LibraryDatabaseError(int code, int systemErrno, std::string_view sqliteText);
std::u16string LibraryNewerSchema(int version);
// A schema version no program of this library writes (negative, say): a damaged database or
// another program's.
std::u16string LibraryUnknownSchema(int version);
// Why a look at the files (a refresh) was left out; the list is as last written.
std::u16string LibraryRefreshSkippedBusy();
std::u16string LibraryRefreshSkippedReadOnly();
std::u16string LibraryRefreshSkippedFull();
std::u16string LibraryNotACatalog(std::string_view path);
std::u16string LibraryNoSuchEntry();
std::u16string LibraryLabelTaken(std::u16string_view label);
std::u16string LibraryEmptyLabel();
std::u16string LibraryNotAFolder(std::string_view path);
std::u16string LibraryNotWatched(std::string_view path);
