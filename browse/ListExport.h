#pragma once
// The list exports: the file list (a folder's files and those of every folder
// below it), the folder list (a folder and every folder below it) and the current-folder
// list (the file list view's rows). Lists are built as one UTF-16 text for the clipboard,
// or written line by line to an export file in one of two encodings. Every line, the last
// included, ends with CR LF; there are no other lines.
//
// All functions only read the tree (which must not be loading) and walk it without
// recursion, so any depth is safe. They run on the user-interface thread.

#include "FolderLabel.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CExportFile;
class CFileInfo;
class CFolderInfo;

enum class ExportEncoding {
    ansi = 0,     // CP932, line end 0D 0A, no byte-order mark
    utf16le = 1,  // starts with FF FE, line end 0D 00 0A 00
};

// File-list lines of folder and everything below it, appended to text: GetFullPath of the
// file's folder + "\" + the file's name. A folder's own files come before its subfolders.
void BuildFileList(const CFolderInfo& folder, std::u16string& text);
void WriteFileList(CExportFile& file, const CFolderInfo& folder, ExportEncoding encoding);

// Folder-list lines, appended to text: the names from the start folder down to the
// folder's parent joined by "\" (after prefix, when it is not empty), then "\" if any name
// precedes, then MakeFolderLabel(folder, mode). An empty line (the top folder in
// CountDisplayMode::off) is left out. The exports start with an empty prefix.
void BuildFolderList(std::u16string_view prefix, const CFolderInfo& folder, CountDisplayMode mode,
                     std::u16string& text);
void WriteFolderList(CExportFile& file, std::u16string_view prefix, const CFolderInfo& folder, CountDisplayMode mode,
                     ExportEncoding encoding);

// The same lines one at a time, without their CR LF, in list order (for streaming them
// elsewhere, such as the qdx command's standard output). The view is valid during the call.
using ListLineSink = std::function<void(std::u16string_view)>;
void ForEachFileListLine(const CFolderInfo& folder, const ListLineSink& sink);
void ForEachFolderListLine(std::u16string_view prefix, const CFolderInfo& folder, CountDisplayMode mode,
                           const ListLineSink& sink);

// Converts one line (with its CR LF) and writes it: CP932 with "?" for what it lacks, or
// UTF-16 little-endian with U+FFFD for each lone surrogate (an escaped name byte), so both
// are valid text. Throws CFileException when the write fails.
void WriteExportLine(CExportFile& file, std::u16string_view line, ExportEncoding encoding);

// The current-folder list: for each row (the file list view's records, in row order)
// GetFullPath(current) + "\" + the row's name + CR LF.
std::u16string BuildCurrentFolderFileList(std::span<const CFileInfo* const> rows, const CFolderInfo& current);

// What an export to a file ended with; m_strMessage is the text to show (OK only).
struct CExportReport {
    bool m_bSucceeded = false;
    std::u16string m_strMessage;  // "エクスポートしました", or the reason it failed
    int m_nError = 0;             // after a failure of the file: the system's reason (as errno)
};

// The export file at path, for an export made from the files at sources (the catalogs it
// reads, which it may not replace), or null with report saying why:
//   "出力先が指定されていません" for an empty path,
//   "出力先が読み込むカタログと同じファイルです: " + path for one of sources (by any name),
//   otherwise "ファイルの生成に失敗しました: " + path + " (reason)", as for a folder, a
//   device or a FIFO (通常のファイルではありません).
// Nothing is written yet, so a caller may make it before long work.
std::unique_ptr<CExportFile> CreateExportFile(const std::string& path, const std::vector<std::string>& sources,
                                              CExportReport& report);
// Writes the byte-order mark for UTF-16, calls write (which adds the lines with
// WriteExportLine) and commits. A write error gives the file error's text (see
// ExportWriteFailedMessage) and leaves any earlier file of that name as it was.
CExportReport FinishExport(CExportFile& file, ExportEncoding encoding, const std::function<void(CExportFile&)>& write);

// ExportFileListToFile / ExportFolderListToFile without their dialogs, and the frame of
// every export to a file, for lists made elsewhere: CreateExportFile, then FinishExport.
CExportReport ExportToFile(const std::string& path, ExportEncoding encoding,
                           const std::function<void(CExportFile&)>& write,
                           const std::vector<std::string>& sources = {});

CExportReport ExportFileListToFile(const std::string& path, const CFolderInfo& folder, ExportEncoding encoding,
                                   const std::vector<std::string>& sources = {});
CExportReport ExportFolderListToFile(const std::string& path, const CFolderInfo& folder, CountDisplayMode mode,
                                     ExportEncoding encoding, const std::vector<std::string>& sources = {});
