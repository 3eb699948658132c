/*
 * Gives ExportToFile a callback that turns the differences into text lines, in list order, and
 * writes each one in the chosen encoding.
 */
#include "DiffExport.h"

#include "DiffText.h"

CExportReport ExportDiffListToFile(const std::string& path, const std::vector<CDiffEntry>& entries,
                                   ExportEncoding encoding, const std::vector<std::string>& sources)
{
    return ExportToFile(
        path, encoding,
        [&](CExportFile& file) {
            std::u16string line;
            for (const CDiffEntry& entry : entries) {
                line = DiffTableLine(entry);
                line += u"\r\n";
                WriteExportLine(file, line, encoding);
            }
        },
        sources);
}
