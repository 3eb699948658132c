#pragma once
// The qdx command: the viewer core from a terminal and from scripts.
//
//   qdx info FILE
//   qdx ls FILE [PATH]
//   qdx find FILE TEXT [--type files|folders|both] [--from PATH]
//            [--size [+|-]N] [--newer DATE] [--older DATE] [--attr LIST] [--ext LIST]
//   qdx files FILE [PATH] [--encoding utf16le|ansi] [-o OUT]
//   qdx folders FILE [PATH] [--counts off|with|without] [--encoding utf16le|ansi] [-o OUT]
//   qdx diff OLD NEW [--moved] [--totals] [--attrs] [--format text|tsv] [--summary]  (QdxDiff.h)
//
// find's filters are read by BuildSearchFilter (SearchFilter.h), as the viewer's find dialog
// reads its own; with one given, TEXT may be empty or left out.
// PATH follows the path bar's rules. Lines go to out as UTF-8 with LF (escaped
// name bytes restored); with -o, OUT gets exactly the bytes of the viewer's export file
// (-o -: out gets them), and OUT is refused when it is not a regular file or is FILE itself.
// When out (or, for messages, err) is a terminal, names are shown with each byte of a
// control character and each byte that is not UTF-8 as \ooo, so that no name can steer it.
// Returns the exit status: 0 on success (find: 0 with hits, 1 without), 2 on any error,
// with the viewer's own text on err.
//
// The parts: the command line's options and where each belongs in QdxOptions.h, the
// one-catalog commands in QdxCatalogCommands.h (a file each), diff in QdxDiff.h, the
// library and the search over several catalogs in QdxLibrary.h.

#include <cstdio>

// exitAtOnce: flush out and err and end the process without destroying the tree (for the
// program; tests call with false). The catalog is read as g_qdxTestOptions says
// (QdxTestOptions.h): as the program reads it, outside tests.
int RunQdx(int argc, char** argv, FILE* out, FILE* err, bool exitAtOnce = false);
