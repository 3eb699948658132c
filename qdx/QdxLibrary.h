#pragma once
// The library from qdx: the list of catalogs (qdx library ...) and the search over several
// catalogs (qdx find --library TEXT, qdx find FILE TEXT MORE.qdx ...), which takes every
// option of the one-catalog find and gives, catalog by catalog, its hits in its order. Each
// hit line is the catalog's label, a tab, and the hit's path as the one-catalog find prints
// it; with --long a tab and the size in bytes (empty for a folder), a tab and the write time
// as the file list shows it follow.
//
// The library is the one in CCatalogLibrary::DefaultFolder() ($XDG_DATA_HOME/quorrin).

#include "MatchOptions.h"
#include "SearchFilter.h"
#include "VolumeFacts.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// argv[1] is "library". Returns the exit status: 0 success, 2 any error (a message on err).
int RunQdxLibrary(int argc, char** argv, FILE* out, FILE* err);

struct CQdxMultiFind {
    bool m_bLibrary = false;           // every catalog of the library; else m_files
    std::vector<std::string> m_files;  // labelled by their file names without ".qdx"
    std::u16string m_strText;          // empty only with a filter
    CMatchOptions m_match;
    CSearchFilter m_filter;
    std::optional<std::string> m_from;  // PATH inside each catalog, as --from of one FILE
    bool m_bTestFolders = true;
    bool m_bTestFiles = true;
    bool m_bLong = false;  // size and write time after the path
};

// Exit status: 0 with hits, 1 without, 2 when a catalog could not be read (after the hits of
// the others) or on any other error.
int RunQdxMultiFind(const CQdxMultiFind& find, FILE* out, FILE* err);

// The hits of one catalog file (find.m_files[0]) as the library's index answers them, in the
// one-catalog search's order: when the file is listed in the library and its part is fresh,
// and the search is one the index narrows (the text's literal runs, with case or without).
// Nothing when any of that does not hold, when the answer would hold more than limit hits,
// or when anything went wrong: the caller then reads the catalog itself, as it always could.
// The library is only read (no refresh, no index update, never created).
std::optional<std::vector<std::u16string>> FindInOneCatalogByIndex(const CQdxMultiFind& find, size_t limit);

struct CLibraryCatalog;
// The library's catalogs for a question over all of them (dupes, copies): the library opened
// and brought in line with the files as find --library does (its warnings on err), in the
// list's order. Nothing, with the message on err, when it cannot be opened or read.
std::optional<std::vector<CLibraryCatalog>> ReadLibraryCatalogs(FILE* err);

// The STATE column of qdx library list: "missing" for a file not there at the last look,
// "接続中 MOUNT" when the file system the catalog was saved from (by its UUID) is mounted now,
// else empty. The mount point as bytes; a terminal's escaping is the caller's.
std::string LibraryEntryState(const CLibraryCatalog& entry, const CSystemPaths& paths = {});

// The usage lines of both, for qdx's help.
extern const char* const QDX_LIBRARY_USAGE;
