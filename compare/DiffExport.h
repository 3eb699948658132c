#pragma once
// The export of a difference list to a text file, in the encodings of the other exports
// (ListExport.h): one table line per difference (DiffText.h), each ending with CR LF,
// written aside and put in place at the end (CExportFile).

#include "DiffEntry.h"
#include "ListExport.h"

#include <string>
#include <vector>

// Same reports as ExportFileListToFile: "エクスポートしました", or why it failed. sources:
// the compared catalogs, which the export refuses to replace.
CExportReport ExportDiffListToFile(const std::string& path, const std::vector<CDiffEntry>& entries,
                                   ExportEncoding encoding, const std::vector<std::string>& sources = {});
