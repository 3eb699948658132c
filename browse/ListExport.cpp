/*
 * Turns a folder tree into lines of file paths or folder labels and sends them to a string, a
 * caller's sink or an export file. One stack-based walk feeds both kinds of list, and the receiver
 * is passed in as a callable, so every destination gets the same lines in the same order. For a
 * file, CreateExportFile comes first, then FinishExport writes the mark and the lines and commits.
 * File errors and lack of memory while writing end up in the CExportReport instead of reaching the
 * caller.
 */
#include "ListExport.h"

#include "AnsiEncoder.h"
#include "ArchiveException.h"
#include "ExportFile.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "BrowseTexts.h"
#include "FileErrorMessage.h"

#include <cerrno>
#include <new>
#include <vector>

namespace {
constexpr std::u16string_view CRLF = u"\r\n";
constexpr std::u16string_view TEXT_NO_OUTPUT = u"出力先が指定されていません";
constexpr std::u16string_view TEXT_OUTPUT_IS_SOURCE = u"出力先が読み込むカタログと同じファイルです: ";

// Visits start and every folder below it in export order (a folder, then the subtree of each
// subfolder in turn) without recursion, as a tree may be deeper than the stack allows.
// visit(state, folder) gets the state its parent's visit returned (startState for start)
// and returns the one its own subfolders get.
template <typename State, typename Visit> void WalkFolders(const CFolderInfo& start, State startState, Visit visit)
{
    // One folder on the path from start to the current folder: nextChild is the index of the
    // subfolder to visit next, childState what visit returned for this folder and hands to each of
    // its subfolders.
    struct Frame {
        const CFolderInfo* folder;
        size_t nextChild;
        State childState;
    };
    std::vector<Frame> stack;
    stack.push_back({&start, 0, visit(startState, start)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.nextChild == top.folder->m_subFolders.size()) {
            stack.pop_back();
            continue;
        }
        // The index advances before the push below, because push_back may move the frames and
        // leave top dangling. child stays valid, as it refers to the tree and not to the stack.
        const CFolderInfo& child = *top.folder->m_subFolders[top.nextChild++];
        State childState = visit(top.childState, child);
        stack.push_back({&child, 0, std::move(childState)});
    }
}

// Calls emit(line-without-CR-LF) for every file-list line, in export order.
template <typename Emit> void WalkFileList(const CFolderInfo& start, Emit emit)
{
    struct NoState {};
    std::u16string line;
    WalkFolders(start, NoState(), [&](NoState, const CFolderInfo& folder) {
        // A folder without files skips building its path, yet the walk still goes down into its
        // subfolders.
        if (folder.m_files.empty())
            return NoState();
        line = folder.GetFullPath();
        line += u'\\';
        const size_t prefixLength = line.size();
        for (const CFileInfo& file : folder.m_files) {
            // Cuts off the previous file's name but keeps the folder's path and backslash, so the
            // path is built once per folder.
            line.resize(prefixLength);
            line += file.m_findData.cFileName();
            emit(std::u16string_view(line));
        }
        return NoState();
    });
}

// Calls emit(line-without-CR-LF) for every non-empty folder-list line, in export order.
template <typename Emit>
void WalkFolderList(std::u16string_view prefix, const CFolderInfo& start, CountDisplayMode mode, Emit emit)
{
    std::u16string line;
    // BuildFolderList's steps 1-4 for one folder; returns the prefix of its children.
    WalkFolders(start, std::u16string(prefix), [&](const std::u16string& folderPrefix, const CFolderInfo& folder) {
        std::u16string path(folderPrefix);
        // An empty prefix gets no backslash, so below a top folder with an empty name the lines
        // start with the child's name.
        if (!path.empty())
            path += u'\\';
        line = path;
        line += MakeFolderLabel(folder, mode);
        // Empty for a nameless folder with no prefix when counts are off.
        if (!line.empty())
            emit(std::u16string_view(line));
        // Adds the bare name and not the label, so counts never enter the paths of subfolders: "A"
        // with child "B" gives "A : ..." and then "A\B : ...".
        path += folder.m_findData.cFileName();
        return path;
    });
}

// Writes one list line, adding the CR LF.
class CLineWriter {
public:
    CLineWriter(CExportFile& file, ExportEncoding encoding) : m_file(file), m_encoding(encoding) {}
    void operator()(std::u16string_view text)
    {
        m_line.assign(text);
        m_line += CRLF;
        WriteExportLine(m_file, m_line, m_encoding);
    }

private:
    // Held by reference, so the file must outlive the writer.
    CExportFile& m_file;
    ExportEncoding m_encoding;
    std::u16string m_line;
};

}  // namespace

std::unique_ptr<CExportFile> CreateExportFile(const std::string& path, const std::vector<std::string>& sources,
                                              CExportReport& report)
{
    // Clears whatever an earlier export left in the caller's report.
    report = {};
    if (path.empty()) {
        report.m_nError = ENOENT;
        report.m_strMessage = std::u16string(TEXT_NO_OUTPUT);
        return nullptr;
    }
    try {
        return std::make_unique<CExportFile>(path, sources);
    } catch (const CFileException& e) {
        report.m_nError = e.m_nErrno;
        report.m_strMessage = e.m_nErrno == ERROR_SAME_AS_SOURCE
                                  ? std::u16string(TEXT_OUTPUT_IS_SOURCE) + Utf8ToUtf16(path)
                                  : ExportCreateFailedMessage(path, e.m_nErrno);
        return nullptr;
    }
}

// Success is reported only after Commit returns. If write or Commit throws one of the caught
// types, the file is left uncommitted and the report carries the message.
CExportReport FinishExport(CExportFile& file, ExportEncoding encoding, const std::function<void(CExportFile&)>& write)
{
    CExportReport report;
    try {
        // The UTF-16LE byte order mark must precede all lines. It is written here only, so the
        // line writers below add none.
        if (encoding == ExportEncoding::utf16le)
            file.Write(std::string_view("\xFF\xFE", 2));
        write(file);
        file.Commit();
    } catch (const CFileException& e) {
        report.m_nError = e.m_nErrno;
        report.m_strMessage = ExportWriteFailedMessage(e);
        return report;
    } catch (const std::bad_alloc&) {
        report.m_strMessage = std::u16string(TEXT_OUT_OF_MEMORY);
        return report;
    }
    report.m_bSucceeded = true;
    report.m_strMessage = std::u16string(TEXT_EXPORTED);
    return report;
}

CExportReport ExportToFile(const std::string& path, ExportEncoding encoding,
                           const std::function<void(CExportFile&)>& write, const std::vector<std::string>& sources)
{
    CExportReport report;
    const std::unique_ptr<CExportFile> file = CreateExportFile(path, sources, report);
    // A null file means the report already holds the reason. Otherwise the file is destroyed on
    // return, which removes the temporary if Commit was not reached.
    return file ? FinishExport(*file, encoding, write) : report;
}

// Appends to text without clearing it first.
void BuildFileList(const CFolderInfo& folder, std::u16string& text)
{
    WalkFileList(folder, [&](std::u16string_view line) {
        text += line;
        text += CRLF;
    });
}

void WriteFileList(CExportFile& file, const CFolderInfo& folder, ExportEncoding encoding)
{
    WalkFileList(folder, CLineWriter(file, encoding));
}

void BuildFolderList(std::u16string_view prefix, const CFolderInfo& folder, CountDisplayMode mode, std::u16string& text)
{
    WalkFolderList(prefix, folder, mode, [&](std::u16string_view line) {
        text += line;
        text += CRLF;
    });
}

void WriteFolderList(CExportFile& file, std::u16string_view prefix, const CFolderInfo& folder, CountDisplayMode mode,
                     ExportEncoding encoding)
{
    WalkFolderList(prefix, folder, mode, CLineWriter(file, encoding));
}

// The line handed to sink lies in a buffer that is rewritten for the next line, so a sink that
// keeps it must copy it.
void ForEachFileListLine(const CFolderInfo& folder, const ListLineSink& sink) { WalkFileList(folder, sink); }

void ForEachFolderListLine(std::u16string_view prefix, const CFolderInfo& folder, CountDisplayMode mode,
                           const ListLineSink& sink)
{
    WalkFolderList(prefix, folder, mode, sink);
}

void WriteExportLine(CExportFile& file, std::u16string_view line, ExportEncoding encoding)
{
    switch (encoding) {
    case ExportEncoding::ansi: {
        std::string bytes;
        // Uses the converter kept by the file, so it is opened once and not for each line.
        file.AnsiEncoder().Append(line, bytes);
        file.Write(bytes);
        return;
    }
    case ExportEncoding::utf16le: {
        // An escaped name byte (a lone surrogate) would make the file invalid UTF-16.
        std::string bytes(line.size() * 2, '\0');
        // Each unit becomes exactly two bytes, low byte first: 0x3042 is stored as 42 30. A
        // replaced surrogate is also one unit, so the size set above holds.
        for (size_t i = 0; i < line.size(); ++i) {
            const char16_t unit = IsLoneSurrogateAt(line, i) ? REPLACEMENT_CHARACTER : line[i];
            bytes[2 * i] = char(unit & 0xFF);
            bytes[2 * i + 1] = char(unit >> 8);
        }
        file.Write(bytes);
        return;
    }
    }
}

// Keeps the order of rows and does not visit subfolders. Every row gets the path of current, so
// rows must be files of that folder.
std::u16string BuildCurrentFolderFileList(std::span<const CFileInfo* const> rows, const CFolderInfo& current)
{
    std::u16string prefix = current.GetFullPath();
    prefix += u'\\';
    std::u16string text;
    for (const CFileInfo* row : rows) {
        text += prefix;
        text += row->m_findData.cFileName();
        text += CRLF;
    }
    return text;
}

CExportReport ExportFileListToFile(const std::string& path, const CFolderInfo& folder, ExportEncoding encoding,
                                   const std::vector<std::string>& sources)
{
    return ExportToFile(
        path, encoding, [&](CExportFile& file) { WriteFileList(file, folder, encoding); }, sources);
}

CExportReport ExportFolderListToFile(const std::string& path, const CFolderInfo& folder, CountDisplayMode mode,
                                     ExportEncoding encoding, const std::vector<std::string>& sources)
{
    // With an empty prefix, the paths start at the chosen folder's own name, not at those of its
    // parents.
    return ExportToFile(
        path, encoding,
        [&](CExportFile& file) { WriteFolderList(file, std::u16string_view(), folder, mode, encoding); }, sources);
}
