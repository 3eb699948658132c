#pragma once
// Small trees built by hand and stored as catalogs, for the window tests.

#include "FolderInfo.h"
#include "TestTree.h"

#include <cstdint>
#include <string>

// The trees of the viewer core's tests serve here too.
using CTestCatalog = testtree::CTestTree;

// The example tree: a.txt (10 B); Docs (b.doc 1,000 B, c.doc 2,000 B, C.DOC 5 B; Old with
// d.doc 3,000 B); Music (empty). Stored at path.
void StoreExampleCatalog(const std::string& path);

// A file time (100 ns units since 1601) for a UTC calendar time.
uint64_t FileTimeUtc(int year, int month, int day, int hour, int minute);
