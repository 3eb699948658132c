#pragma once
// The name walk of the catalog search, on a loaded tree.
// CQuorrinDoc::RunSearch and the qdx command call it; it never touches a disk.
// The pattern it tests names with, and MakeSearchPattern, come from the name matching.

#include "WildcardMatch.h"

#include <atomic>

class CFolderInfo;
class CSearchFilter;
class CSearchResultList;

// The search walk from start: the hits come out in the reference order - depth
// first, pre-order: a folder's own hit (when folder names are tested), its file hits in
// list order, then everything below each subfolder in list order - and are appended to
// results. Internally the names are tested in the order a loaded tree lies in memory (a
// folder's files after its subtree) and the hits are put back in order at the end, which
// makes a walk over millions of names stream through memory. A hit holds no text, only
// where it is in the tree.
// A large tree (as its folders' counts tell) is walked on every processor the process may
// use (UsableProcessors), in parts that are stretches of the reference order: runs of
// subfolders, a folder's own name and files; each thread walks a part with a copy of the
// pattern of its own (CNamePattern::ForAnotherThread), and the parts' hits are handed over
// in their order, so the hits are the same for any number of threads. A thread that cannot
// start leaves the parts to the others. Only the calling thread writes the list's progress
// counter.
// The cancel flag is polled before each folder's files (when it has any), at least every
// thousand files (or every 64 Ki units of names), and before each subfolder and each part
// (never before the start folder's own name); once it is seen set the walk ends, marks
// results as cut (MarkCut) and the hits found so far stay, in that order (after a cancel
// they need not be a leading part of the full list). A walk that tested every name is not
// cut, however late the flag was set. No recursion: any depth is safe.
// A name the pattern cannot be tested on (a regular expression over its limits) ends the
// walk as well: the hits before the first such name in the reference order stay, and
// results is marked failed (MarkFailed, with MatchErrorMessage for that name), never
// complete. (In a folder's packed names searched as one run, the name is the stretch of
// the run the expression gave up on, and the hits before it are the folder's hits before
// that stretch.)
// filter (when given and not empty) must pass as well: the name is tested first and the
// record only for names that match, unless the pattern takes every name.
void SearchFolder(CFolderInfo& start, const CNamePattern& pattern, bool testFolders, bool testFiles,
                  const std::atomic<bool>& cancel, CSearchResultList& results, const CSearchFilter* filter = nullptr);
