#pragma once
// The folders of a difference list as a tree, for the viewer's comparison window: only
// folders that hold a difference somewhere below them, each with the differences in it
// (indices into the list) and the counts of its whole subtree.
//
// A difference belongs to the folder its path lies in (a moved file to the folder it came
// to); an added or removed folder is also a node when something below it is listed. The
// tree does not own the list; the indices stay valid as long as the list is not changed.

#include "DiffEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CDiffFolder {
    std::u16string name;                                     // empty for the top folder
    std::u16string path;                                     // as CDiffEntry holds a folder's: "\", "\Docs\"
    CDiffFolder* parent = nullptr;                           // null for the top folder; never owning
    int row = 0;                                             // the place in parent's children
    std::vector<std::unique_ptr<CDiffFolder>> children;      // in path order
    std::vector<size_t> entries;                             // the differences directly in this folder, in list order
    int64_t added = 0, removed = 0, changed = 0, moved = 0;  // in the whole subtree
    int64_t content = 0;                                     // likewise, other content alone
};

// The tree of entries (which must be in path order, as a comparison returns it). The top
// folder is always there, even for an empty list.
std::unique_ptr<CDiffFolder> BuildDiffFolders(const std::vector<CDiffEntry>& entries);
