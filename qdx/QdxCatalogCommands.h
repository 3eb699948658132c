#pragma once
// The one-catalog commands of qdx, one file each (QdxInfo, QdxLs, QdxFind, QdxLists, QdxDu, QdxVerify), as
// RunQdx calls them: after the command line was read and its options found to belong to the
// command, with FILE given (args.positional[0]). Each reads the catalog its own way
// (QdxReading, QdxTestOptions.h) and returns the exit status, reporting through the session.

#include "QdxOptions.h"
#include "QdxSession.h"

// qdx info FILE: the header's totals, the folders and files read, the total bytes.
int RunQdxInfo(CQdxSession& session, CQdxArguments& args);
// qdx ls FILE [PATH]: name TAB date TAB size of each file of the folder.
int RunQdxLs(CQdxSession& session, CQdxArguments& args);
// qdx find FILE TEXT [...]: the hits' paths in search order.
int RunQdxFind(CQdxSession& session, CQdxArguments& args);
// Whether find is over several catalogs (--library, or more than FILE and TEXT), and that
// find: QdxLibrary's, after refusing what only a find in one FILE takes.
bool QdxFindsInSeveral(const CQdxArguments& args);
int RunQdxFindInSeveral(CQdxSession& session, const CQdxArguments& args);
// qdx files / folders FILE [PATH] [...]: the viewer's list exports.
int RunQdxFiles(CQdxSession& session, CQdxArguments& args);
int RunQdxFolders(CQdxSession& session, CQdxArguments& args);
// qdx du FILE [PATH] [...]: folder totals under PATH, largest first.
int RunQdxDu(CQdxSession& session, CQdxArguments& args);
// qdx verify FILE [FOLDER] [--quick] [--summary]: the live folder against the catalog.
int RunQdxVerify(CQdxSession& session, CQdxArguments& args);
