#include "QdxCatalogCommands.h"

#include "ExportFile.h"
#include "ListExport.h"
#include "NameMatcher.h"
#include "QdxHits.h"
#include "ProgramErrors.h"

#include <memory>
#include <optional>
#include <string>

namespace {
// Whether the list can be streamed: no argument could make it an error after the load.
bool Streamable(const CQdxArguments& args, bool folders)
{
    if (args.positional.size() > 2 || args.output || !QdxEncoding(args.encoding))
        return false;
    return folders ? QdxCounts(args.counts).has_value() : !args.counts;
}

// The file list of the whole catalog is every file as a hit of a search that takes all;
// the folder list is that search's folder lines.
int StreamedList(CQdxSession& session, const CQdxArguments& args, bool folders)
{
    const CNamePattern all(u"*");
    return StreamQdxHits(session, args.positional[0],
                         {.pattern = all,
                          .testFolders = false,
                          .testFiles = !folders,
                          .anyHits = true,
                          .folderList = folders ? QdxCounts(args.counts) : std::nullopt,
                          .scope = args.Path()});
}

// The file that -o names, made before the catalog is read ("-": standard output); null
// after reporting why it cannot be written, as when it is the catalog itself.
std::unique_ptr<CExportFile> OpenOutput(CQdxSession& session, const std::string& path, const std::string& catalog)
{
    if (path == "-") {
        // The export's bytes are the names unescaped: on a terminal they could steer it.
        if (session.OutTerminal()) {
            session.Fail(u"qdx: -o - の出力は端末には書き出せません。パイプかファイルへリダイレクトしてください");
            return nullptr;
        }
        return std::make_unique<CExportFile>(session.Out(), path);
    }
    CExportReport report;
    std::unique_ptr<CExportFile> file = CreateExportFile(path, {catalog}, report);
    if (!file) {
        session.Fail(report.m_strMessage);
        if (report.m_nError == ERROR_NOT_REGULAR_FILE)  // /dev/stdout on a pipe, /dev/null
            session.Fail(u"qdx: パイプやデバイスへは -o - で標準出力に書き出してください");
    }
    return file;
}

// The list of the loaded tree; output: where -o sends the export, null without -o.
int LoadedList(CQdxSession& session, const CQdxArguments& args, bool folders, CExportFile* output)
{
    if (args.positional.size() > 2)
        return session.Usage("too many arguments");
    const std::optional<ExportEncoding> encoding = QdxEncoding(args.encoding);
    if (!encoding)
        return session.Usage(QdxValueUsage(QdxValued::encoding));
    if (const char* misplaced =
            QdxMisplacedOption(args, folders ? QDX_FOLDERS : QDX_FILES, QdxOptionCheck::afterReading))
        return session.Usage(misplaced);
    const std::optional<CountDisplayMode> mode = QdxCounts(args.counts);
    if (!mode)
        return session.Usage(QdxValueUsage(QdxValued::counts));
    bool empty;
    const CFolderInfo* folder = session.Folder(args.Path(), empty);
    if (!folder && !empty)
        return QDX_EXIT_ERROR;
    if (output) {
        // An empty catalog exports an empty list.
        const CFolderInfo blank;
        const CFolderInfo& source = folder ? *folder : blank;
        const CExportReport report = FinishExport(*output, *encoding, [&](CExportFile& file) {
            if (folders)
                WriteFolderList(file, std::u16string_view(), source, *mode, *encoding);
            else
                WriteFileList(file, source, *encoding);
        });
        return report.m_bSucceeded ? QDX_EXIT_OK : session.Fail(report.m_strMessage);
    }
    if (!folder)
        return QDX_EXIT_OK;
    const ListLineSink sink = [&session](std::u16string_view line) { session.Line(line); };
    if (folders)
        ForEachFolderListLine(std::u16string_view(), *folder, *mode, sink);
    else
        ForEachFileListLine(*folder, sink);
    return QDX_EXIT_OK;
}

int RunList(CQdxSession& session, CQdxArguments& args, bool folders)
{
    if (!session.ReadStreamOnce(args.positional[0]))
        return QDX_EXIT_ERROR;
    if (session.Reading() != QdxReading::tree && Streamable(args, folders))
        return StreamedList(session, args, folders);
    // Before the load: a result that cannot be written is refused before the long part.
    std::unique_ptr<CExportFile> output;
    if (args.output && !(output = OpenOutput(session, *args.output, args.positional[0])))
        return QDX_EXIT_ERROR;
    if (!session.Load(args.positional[0]))
        return QDX_EXIT_ERROR;
    return LoadedList(session, args, folders, output.get());
}
}  // namespace

int RunQdxFiles(CQdxSession& session, CQdxArguments& args) { return RunList(session, args, false); }

int RunQdxFolders(CQdxSession& session, CQdxArguments& args) { return RunList(session, args, true); }
