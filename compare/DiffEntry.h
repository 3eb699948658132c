#pragma once
// One difference between two catalogs of the same folder: what kind, which entry, and the
// entry's fields on each side. A comparison yields a list of these in path order (see
// PathOrder.h); qdx prints them, the viewer shows and exports them.

#include "FindData.h"

#include <cstdint>
#include <string>

enum class DiffKind : uint8_t {
    added,    // only in the new catalog
    removed,  // only in the old catalog
    changed,  // in both, with other fields (see CDiffOptions for which count)
    moved,    // a file gone from one place and come in another, same name, size and write time
    content,  // a file in both with the same size and write time whose content hashes differ
};

// The fields of an entry on one side. For a folder, size is the bytes of all files below it.
struct CDiffRecord {
    uint64_t size = 0;
    FILETIME writeTime;
    FILETIME creationTime;
    uint32_t attributes = 0;
};

struct CDiffEntry {
    DiffKind kind = DiffKind::added;
    bool folder = false;
    // The entry's path from the catalog's top folder: "\Docs\a.txt"; a folder's path ends with
    // "\" ("\" alone is the top folder). The new catalog's path, or the old one's for a
    // removed entry; for a moved file the place it came to.
    std::u16string path;
    std::u16string oldPath;  // moved: the place it left; empty otherwise
    CDiffRecord before;      // removed, changed, moved, content: the old catalog's fields
    CDiffRecord after;       // added, changed, moved, content: the new catalog's fields
};

// The symbol of a kind in qdx's lines and in the exports: + - ~ > !.
char16_t DiffKindSymbol(DiffKind kind);
