#pragma once
// qdx dupes [--library | FILE...] [--min-size N] [--by content|name-size|size] [--any-time]
//           [--across] [--format text|tsv] [--summary]
// qdx copies FILE [PATH] [--with A.qdx B.qdx ...] [--fewer-than N | --only-here]
//            [--min-size N] [--by ...] [--any-time] [--format text|tsv] [--summary]
//
// dupes: the groups of files believed to hold the same content over the library's catalogs
// or the files given (duplicates/DuplicateFinder.h), largest bytes to free first. text: a
// line per group (its kind 確実 / 推定 / 候補, members, size, bytes to free), then a line
// per member - the catalog's label, a tab, its path as find --library prints it - and an
// empty line; tsv: a line per member (group number, kind, size, label, path, write time).
// Exit status 0 with groups, 1 without, 2 on an error (a catalog that could not be read is
// named on err, and the others' groups are still printed).
//
// copies: for each file of FILE under PATH, the number of other catalogs (the library's,
// or the --with ones) holding the same content and their labels with each match's kind,
// below a line per folder that sums up its subtree (files, bytes, the share held elsewhere
// and by which catalogs most); --fewer-than N lists only files with fewer copies than N
// (--only-here: no copy at all) and the folders holding them. tsv: a line per file (copies,
// path, size, write time, then label and kind for each catalog holding a copy). Exit
// status 0 when a file was listed, 1 when none was, 2 on an error.
//
// --min-size takes the sizes of find's --size without a sign ("1M"); empty files are left
// out unless it is 0. A summary goes to err on a terminal or with --summary.

#include <cstdio>

// argv[1] is "dupes" or "copies"; helpHint is the line printed after a misuse.
int RunQdxDupes(int argc, char** argv, FILE* out, FILE* err, const char* helpHint);
int RunQdxCopies(int argc, char** argv, FILE* out, FILE* err, const char* helpHint);
