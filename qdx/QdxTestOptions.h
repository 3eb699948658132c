#pragma once
// What a test may change in qdx, all in one place. Tests set g_qdxTestOptions before they
// run the command in their own process (RunQdx) and put it back afterwards; outside tests it
// stays at its defaults, and RunQdx reads it once, as a plain read.

// How qdx reads a catalog: info, find, files and folders (without -o) stream it record by
// record, holding no tree; ls and the exports to a file build it. tree builds it for every
// command (the reference the streaming output is compared with); secondPass streams as
// usual except that a search never finishes in its first pass (its hits held in memory
// overflow at once), so tests reach the second pass on small catalogs.
enum class QdxReading { streaming, tree, secondPass };

#include <cstdint>

struct CSystemPaths;

struct CQdxTestOptions {
    QdxReading m_reading = QdxReading::streaming;  // streaming: as the program reads
    // Where verify looks for mounted disks (fixtures); null: the system's own places.
    const CSystemPaths* m_pSystemPaths = nullptr;
    // The catalog size from which find in one FILE asks the library's index first; negative:
    // the program's own (FIND_BY_INDEX_BYTES).
    int64_t m_nIndexedFindMinBytes = -1;
    // Counts the finds in one FILE that the index answered (null: nobody counts).
    int* m_pIndexedFinds = nullptr;
};
extern CQdxTestOptions g_qdxTestOptions;
