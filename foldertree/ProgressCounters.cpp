/*
 * Defines process-wide atomic progress counters, constant-initialised to zero before any thread
 * can touch them.
 */
#include "ProgressCounters.h"

std::atomic<int64_t> g_scannedFolders{0};
std::atomic<int64_t> g_scannedFiles{0};
std::atomic<int64_t> g_storedFolders{0};
std::atomic<int64_t> g_storedFiles{0};
std::atomic<int64_t> g_loadedFolders{0};
std::atomic<int64_t> g_loadedFiles{0};
