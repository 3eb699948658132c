#pragma once
// The name walk of the catalog search (Part 3.2, Algorithms 1 and 2), on a loaded tree.
// CQuorrinDoc::RunSearch and the qdx command call it; it never touches a disk.

#include <atomic>
#include <string>
#include <string_view>

class CFolderInfo;
class CNamePattern;
class CSearchResultList;

// The search text with one "*" put in front unless it starts with one, then one appended
// unless it ends with one: "abc" -> "*abc*", "*.txt" -> "*.txt*", "*" -> "*".
std::u16string MakeSearchPattern(std::u16string_view text);

// Depth-first, pre-order walk from start: the folder's own name (when folder names are
// tested; no cancel check before it), then its files in list order, then each subfolder's
// walk in list order. Hits are appended to results. The cancel flag is polled before each
// file and each subfolder; once it is seen set, the whole walk ends and the hits found so
// far stay. The walk uses no recursion, so any depth is safe.
void SearchFolder(CFolderInfo& start, const CNamePattern& pattern, bool testFolders, bool testFiles,
                  const std::atomic<bool>& cancel, CSearchResultList& results);
