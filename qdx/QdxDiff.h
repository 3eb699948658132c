#pragma once
// qdx diff OLD NEW [--moved] [--totals] [--attrs] [--format text|tsv] [--summary]
//
// One line per difference between two catalogs, in path order (compare/PathOrder.h):
//   + PATH            only in NEW          - PATH           only in OLD
//   ~ PATH            in both, changed     > OLD -> NEW     a file that moved (--moved)
//   ! PATH            in both with the same size and write time, other content (both
//                     catalogs saved with hashes)
// A folder's path ends with "\". --totals lists folders whose byte totals changed and puts
// the change after a tab on every folder line; --attrs counts attribute and creation-time
// changes too. --format tsv prints the table columns of compare/DiffText.h instead. A
// summary goes to err when out is a terminal or with --summary. Names are shown as every
// qdx command shows them (TerminalText.h).
//
// Returns 0 without differences, 1 with some, 2 on an error (as diff and cmp do).

#include <cstdio>

// argv[1] is "diff"; helpHint is the line printed after a misuse, below the problem.
int RunQdxDiff(int argc, char** argv, FILE* out, FILE* err, const char* helpHint);
