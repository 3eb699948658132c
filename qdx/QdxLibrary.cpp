#include "QdxLibrary.h"

#include "ConnectedDisk.h"

#include "BackgroundJob.h"
#include "BrowseTexts.h"
#include "CatalogLibrary.h"
#include "FileListText.h"
#include "LibraryIndex.h"
#include "LibrarySearch.h"
#include "NameCodec.h"
#include "NameMatcher.h"
#include "QdxCommandLine.h"
#include "QdxTestOptions.h"
#include "RomajiQuery.h"
#include "QdxText.h"
#include "TerminalText.h"
#include "VolumeFacts.h"

#include <sys/stat.h>

#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>

const char* const QDX_LIBRARY_USAGE =
    "  qdx find --library TEXT [find's options] [--long | --format text|tsv]\n"
    "  qdx find FILE TEXT MORE.qdx... [find's options] [--long | --format text|tsv]\n"
    "      the hits of every catalog of the library (or of the files), one catalog after\n"
    "      another, as find gives them in each (--from: PATH inside each catalog):\n"
    "      LABEL TAB PATH, PATH as find prints it; --long (--format tsv) adds TAB SIZE TAB DATE\n"
    "      (a folder's SIZE empty)\n"
    "  qdx library list\n"
    "      LABEL TAB FILE TAB SAVED FOLDER TAB SAVED TAB FOLDERS TAB FILES TAB NOTE TAB STATE\n"
    "  qdx library add FILE... [--label LABEL] [--saved-folder DIR]\n"
    "      adds catalogs (an entry of the same label is replaced; its note stays)\n"
    "  qdx library remove LABEL\n"
    "  qdx library label LABEL NEW-LABEL\n"
    "  qdx library note LABEL TEXT\n"
    "  qdx library watch DIR | unwatch DIR | watched\n"
    "      folders whose *.qdx are all in the library, as files come and go\n"
    "  qdx library reindex [--all]\n"
    "      looks at every catalog and watched folder, then brings the name index up to date\n"
    "      (--all: rebuilds it whole); progress on standard error when it is a terminal\n"
    "      (add, remove, watch, unwatch and reindex wait at most 30 seconds for another\n"
    "      update of the index to end; QDX_INDEX_LOCK_WAIT=SECONDS sets another limit)\n";

namespace {

constexpr int EXIT_OK = 0;
// Not a failure: the search ran without problems and found nothing.
constexpr int EXIT_NO_HITS = 1;
constexpr int EXIT_ERROR = 2;

// A signal handler gets no context argument, so the flag is global. The handler does nothing but
// store it; Reindex polls it and does the actual cancelling.
std::atomic<bool> g_interrupted{false};
extern "C" void OnInterrupt(int) { g_interrupted.store(true); }

// How long an index update waits for another one to end: QDX_INDEX_LOCK_WAIT seconds when set
// (scripts that would rather fail fast, and the tests), else the default.
std::chrono::milliseconds IndexLockWaitLimit()
{
    const char* text = std::getenv("QDX_INDEX_LOCK_WAIT");
    char* end = nullptr;
    const double seconds = text ? std::strtod(text, &end) : -1;
    if (!text || end == text || *end != '\0' || !(seconds >= 0 && seconds <= 86400))
        return DEFAULT_INDEX_LOCK_WAIT;
    return std::chrono::milliseconds(int64_t(seconds * 1000));
}

// qdx library COMMAND ...: the command's word, its other arguments and options.
struct CLibraryArguments {
    std::string command;
    std::vector<std::string> positional;
    std::optional<std::string> label, savedFolder;
    bool all = false;
};

class CLibraryCommand {
public:
    CLibraryCommand(FILE* out, FILE* err)
        : m_out(out), m_err(err), m_bOutTerminal(IsTerminal(out)), m_bErrTerminal(IsTerminal(err))
    {}

    int Run(int argc, char** argv);
    int Find(const CQdxMultiFind& find);
    // The list, opened and refreshed; nothing after a message.
    std::optional<std::vector<CLibraryCatalog>> Catalogs()
    {
        if (!OpenLibrary())
            return std::nullopt;
        RefreshList();
        std::u16string error;
        std::vector<CLibraryCatalog> catalogs = m_pLibrary->Catalogs(error);
        if (!error.empty()) {
            Fail(error);
            return std::nullopt;
        }
        return catalogs;
    }

private:
    int Usage(const std::string& problem)
    {
        std::fprintf(m_err, "qdx: %s\nUsage:\n%s", problem.c_str(), QDX_LIBRARY_USAGE);
        return EXIT_ERROR;
    }
    // Prints and returns the error status but ends nothing. Callers that drop the result carry on,
    // as the loops over problems do, and Find also uses it for a notice that leaves its status
    // alone.
    int Fail(std::u16string_view text)
    {
        std::string bytes = EncodeNativeName(text);
        if (m_bErrTerminal)
            bytes = TerminalBytes(bytes);
        std::fprintf(m_err, "qdx: %s\n", bytes.c_str());
        return EXIT_ERROR;
    }
    // Text with names in it, for out.
    std::string Shown(std::u16string_view text) const
    {
        std::string bytes = EncodeNativeName(text);
        return m_bOutTerminal ? TerminalBytes(bytes) : bytes;
    }
    // For paths, which are held as native bytes already and need no encoding.
    std::string ShownBytes(const std::string& bytes) const { return m_bOutTerminal ? TerminalBytes(bytes) : bytes; }

    // argv[3...]; false with problem set for an unknown option or a missing value.
    static bool Parse(int argc, char** argv, CLibraryArguments& args, std::string& problem);
    // The command, once it is known and the library is open.
    int Dispatch(const CLibraryArguments& args);
    // remove, label and note: the entry of the label args.positional[0].
    int ChangeEntry(const CLibraryArguments& args);
    bool OpenLibrary();
    // Brings the list in line with the files before it is shown or searched: a catalog new
    // in a watched folder joins, a vanished file is marked. Writes nothing when all is as
    // listed. A list that cannot be brought up to date, or may not be written now (read-only,
    // another program writing it), is a warning; it is used as last written.
    // The refresh's look at the files, or nothing when it failed.
    std::optional<CLibraryRefresh> RefreshList();
    // The refresh's notes (a *.qdx that is not a regular file, a look left out), as warnings.
    void WarnOf(const CLibraryRefresh& refresh);
    std::optional<CLibraryCatalog> ByLabel(const std::string& label);
    int List();
    int Add(const std::vector<std::string>& files, const std::optional<std::string>& label,
            const std::optional<std::string>& savedFolder);
    // Brings the index in line with the list; progress on err when it is a terminal, and a
    // line when it waits for another update. refresh false: after a change of the list.
    // failureLead: what was done before, said in front of an index failure's reason.
    int Reindex(bool all, bool refresh, std::u16string_view failureLead = {});
    // Until the update's job has ended (ended, under endMutex, signalled by endSignal):
    // Ctrl-C cancels it; on a terminal, the wait for another update or the progress line.
    void WaitForIndexJob(CBackgroundJob<CIndexUpdateOutcome>& job, std::mutex& endMutex,
                         std::condition_variable& endSignal, const bool& ended, const std::atomic<bool>& waiting,
                         std::chrono::steady_clock::time_point start);
    // An update that did not happen; after a change of the list, says that the list did
    // change (in lead's words, when given) and how to update the index later.
    int IndexNotUpdated(std::u16string_view text, bool refresh, std::u16string_view lead)
    {
        Fail(std::u16string(lead) + std::u16string(text));
        if (!refresh)
            Fail(lead.empty() ? u"ライブラリの一覧は変更しました。索引は qdx library reindex で更新できます。"
                              : u"索引は qdx library reindex で更新できます。");
        return EXIT_ERROR;
    }

    FILE* m_out;
    FILE* m_err;
    bool m_bOutTerminal;
    bool m_bErrTerminal;
    // Null until OpenLibrary succeeds. A search over named files leaves it null.
    std::unique_ptr<CCatalogLibrary> m_pLibrary;
};

bool CLibraryCommand::OpenLibrary()
{
    std::u16string error;
    m_pLibrary = CCatalogLibrary::Open(CCatalogLibrary::DefaultFolder(), error);
    if (!m_pLibrary)
        Fail(error);
    return m_pLibrary != nullptr;
}

std::optional<CLibraryRefresh> CLibraryCommand::RefreshList()
{
    std::u16string error;
    auto refresh = m_pLibrary->Refresh(error, CCatalogLibrary::RefreshLock::tryOnly);
    if (!refresh)
        Fail(u"警告: ライブラリを最新の状態にできませんでした: " + error);
    else
        WarnOf(*refresh);
    return refresh;
}

void CLibraryCommand::WarnOf(const CLibraryRefresh& refresh)
{
    for (const std::u16string& note : refresh.m_notes)
        Fail(u"警告: " + note);
}

std::optional<CLibraryCatalog> CLibraryCommand::ByLabel(const std::string& label)
{
    std::u16string error;
    // An empty result can mean a failed lookup or an unknown label. The error text tells them
    // apart: when it is empty, the label was not found.
    auto entry = m_pLibrary->FindByLabel(Utf8ToUtf16(label), error);
    if (!entry)
        Fail(error.empty() ? u"ライブラリに「" + Utf8ToUtf16(label) + u"」というカタログはありません。" : error);
    return entry;
}

// Gives local time, so the text depends on the time zone of the process. Zero or a negative value
// gives an empty string, which List prints as an empty column.
std::string FormatTime(int64_t seconds)
{
    if (seconds <= 0)
        return {};
    const time_t t = time_t(seconds);
    struct tm local;
    char text[32];
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
    return text;
}

}  // namespace

std::string LibraryEntryState(const CLibraryCatalog& entry, const CSystemPaths& paths)
{
    if (entry.m_bMissing)
        return "missing";
    if (const auto mount = ConnectedMount(entry, paths))
        return "接続中 " + *mount;
    return {};
}

namespace {

int CLibraryCommand::List()
{
    RefreshList();
    std::u16string error;
    const auto catalogs = m_pLibrary->Catalogs(error);
    if (!error.empty())
        return Fail(error);
    for (const CLibraryCatalog& c : catalogs) {
        const std::string state = ShownBytes(LibraryEntryState(c));
        std::fprintf(m_out, "%s\t%s\t%s\t%s\t%" PRId64 "\t%" PRId64 "\t%s\t%s\n", Shown(c.m_strLabel).c_str(),
                     ShownBytes(c.m_strPath).c_str(), ShownBytes(c.m_strSavedFolder).c_str(),
                     FormatTime(c.m_savedTime).c_str(), c.m_folderCount, c.m_fileCount, Shown(c.m_strNote).c_str(),
                     state.c_str());
    }
    return EXIT_OK;
}

int CLibraryCommand::Add(const std::vector<std::string>& files, const std::optional<std::string>& label,
                         const std::optional<std::string>& savedFolder)
{
    if (files.empty())
        return Usage("add needs FILE");
    if (label && files.size() > 1)
        return Usage("--label takes one FILE");
    int status = EXIT_OK;
    size_t added = 0;
    for (const std::string& file : files) {
        CLibraryAddOptions options;
        if (label)
            options.label = Utf8ToUtf16(*label);
        options.savedFolder = savedFolder;
        std::u16string error;
        if (m_pLibrary->Add(file, options, error))
            ++added;
        else
            status = Fail(error);
    }
    // The entries are in the list whatever the index does: its failure must not read as the
    // add's.
    const std::u16string lead = added == 0 ? std::u16string()
                                : added == files.size()
                                    ? u"カタログはライブラリに追加しましたが、索引を更新できませんでした: "
                                    : u"ほかのカタログはライブラリに追加しましたが、索引を更新できませんでした: ";
    const int indexed = Reindex(false, false, lead);
    return status != EXIT_OK ? status : indexed;
}

void CLibraryCommand::WaitForIndexJob(CBackgroundJob<CIndexUpdateOutcome>& job, std::mutex& endMutex,
                                      std::condition_variable& endSignal, const bool& ended,
                                      const std::atomic<bool>& waiting, std::chrono::steady_clock::time_point start)
{
    bool shown = false, announced = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(endMutex);
            if (endSignal.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended; }))
                break;
        }
        if (g_interrupted.load())
            job.Cancel();
        if (!m_bErrTerminal)
            continue;
        if (waiting.load()) {
            if (!announced)
                std::fputs("索引の更新が終わるのを待っています (ほかのプロセスが索引を更新中です)...\n", m_err);
            announced = true;
            continue;
        }
        const CProgressCounters& p = job.Progress();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int64_t done = ReadCounter(p.m_loadedFiles);
        std::fprintf(m_err, "\r索引を作成中: カタログ %s / %s、名前 %s / %s 件 (%s 件/秒)\033[K",
                     QdxGrouped(uint64_t(ReadCounter(p.m_scannedFolders))).c_str(),
                     QdxGrouped(uint64_t(ReadCounter(p.m_storedFolders))).c_str(), QdxGrouped(uint64_t(done)).c_str(),
                     QdxGrouped(uint64_t(ReadCounter(p.m_storedFiles))).c_str(),
                     QdxGrouped(seconds > 0 ? uint64_t(double(done) / seconds) : 0).c_str());
        shown = true;
    }
    if (shown)
        std::fputs("\r\033[K", m_err);
}

int CLibraryCommand::Reindex(bool all, bool refresh, std::u16string_view failureLead)
{
    std::u16string error;
    if (refresh) {
        const auto looked = m_pLibrary->Refresh(error);
        if (!looked)
            return Fail(error);
        WarnOf(*looked);
    }
    const std::vector<CLibraryCatalog> catalogs = m_pLibrary->Catalogs(error);
    if (!error.empty())
        return Fail(error);
    const std::string folder = m_pLibrary->Folder();
    std::atomic<bool> waiting{false};
    CIndexLockWait wait;
    wait.m_limit = IndexLockWaitLimit();
    wait.m_pWaiting = &waiting;
    auto update = [&](const std::atomic<bool>& cancel, CProgressCounters& progress) {
        return UpdateLibraryIndex(folder, catalogs, all, cancel, progress, wait);
    };
    CBackgroundJob<CIndexUpdateOutcome> job;
    // The job's end wakes this thread at once; the progress line and Ctrl-C are looked at
    // every tenth of a second meanwhile.
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;  // under endMutex
    // Ctrl-C cancels: the earlier index stays as it was.
    g_interrupted.store(false);
    auto previous = std::signal(SIGINT, OnInterrupt);
    const auto start = std::chrono::steady_clock::now();
    std::optional<CIndexUpdateOutcome> result;
    try {
        try {
            job.Start(update, [&] {
                {
                    const std::lock_guard<std::mutex> lock(endMutex);
                    ended = true;
                }
                endSignal.notify_one();
            });
        } catch (const std::system_error&) {
            // No thread for the job (a limit on processes): the update runs here, without a
            // progress line; Ctrl-C still cancels it.
            CProgressCounters progress;
            result = update(g_interrupted, progress);
        }
        if (!result) {
            WaitForIndexJob(job, endMutex, endSignal, ended, waiting, start);
            result = job.TakeResult();
        }
    } catch (const std::bad_alloc&) {
        std::signal(SIGINT, previous);
        return IndexNotUpdated(u"メモリが足りません。索引は更新していません。", refresh, failureLead);
    }
    std::signal(SIGINT, previous);
    const CIndexUpdateOutcome& outcome = *result;
    for (const std::u16string& note : outcome.m_notes)
        Fail(u"警告: " + note);
    if (outcome.m_bCancelled)
        return IndexNotUpdated(u"索引の作成を取り消しました。前の索引はそのまま使えます。", refresh, failureLead);
    if (!outcome.m_strError.empty())
        return IndexNotUpdated(outcome.m_strError, refresh, failureLead);
    for (const CLibraryProblem& problem : outcome.m_problems)
        Fail(problem.m_strMessage);
    if (m_bErrTerminal) {
        std::fprintf(m_err, "索引: %d 件作成、%d 件そのまま、%d 件削除 (%.1f 秒)\n", outcome.m_rebuilt, outcome.m_kept,
                     outcome.m_dropped,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return outcome.m_problems.empty() ? EXIT_OK : EXIT_ERROR;
}

// The library's commands and how many arguments each takes (-1: any number).
constexpr struct {
    const char* name;
    int arguments;
} LIBRARY_COMMANDS[] = {
    {"list", 0},  {"add", -1},    {"remove", 1},  {"label", 2},   {"note", 2},
    {"watch", 1}, {"unwatch", 1}, {"watched", 0}, {"reindex", 0},
};

bool KnownLibraryCommand(const CLibraryArguments& args)
{
    for (const auto& c : LIBRARY_COMMANDS)
        if (args.command == c.name)
            return c.arguments < 0 || args.positional.size() == size_t(c.arguments);
    return false;
}

bool CLibraryCommand::Parse(int argc, char** argv, CLibraryArguments& args, std::string& problem)
{
    args.command = argv[2];
    CQdxCommandLine line(argc, argv, 3);
    std::string arg;
    while (line.NextOption(arg, args.positional)) {
        if (arg == "--all") {
            args.all = true;
        } else if (arg == "--label" || arg == "--saved-folder") {
            std::string value;
            if (!line.Value(arg, value, problem))
                return false;
            (arg == "--label" ? args.label : args.savedFolder) = value;
        } else {
            problem = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

int CLibraryCommand::Run(int argc, char** argv)
{
    if (argc < 3)
        return Usage("library needs a command");
    CLibraryArguments args;
    std::string problem;
    if (!Parse(argc, argv, args, problem))
        return Usage(problem);
    if ((args.label || args.savedFolder) && args.command != "add")
        return Usage("--label and --saved-folder belong to library add");
    if (args.all && args.command != "reindex")
        return Usage("--all belongs to library reindex");
    if (!KnownLibraryCommand(args))
        return Usage("unknown library command or wrong number of arguments: " + args.command);
    if (!OpenLibrary())
        return EXIT_ERROR;
    return Dispatch(args);
}

int CLibraryCommand::Dispatch(const CLibraryArguments& args)
{
    const std::string& command = args.command;
    std::u16string error;
    if (command == "list")
        return List();
    if (command == "add")
        return Add(args.positional, args.label, args.savedFolder);
    if (command == "reindex")
        return Reindex(args.all, true);
    if (command == "watched") {
        for (const std::string& folder : m_pLibrary->WatchFolders(error))
            std::fprintf(m_out, "%s\n", ShownBytes(folder).c_str());
        return error.empty() ? EXIT_OK : Fail(error);
    }
    if (command == "watch" || command == "unwatch") {
        const bool done = command == "watch" ? m_pLibrary->AddWatchFolder(args.positional[0], error)
                                             : m_pLibrary->RemoveWatchFolder(args.positional[0], error);
        return done ? Reindex(false, false) : Fail(error);
    }
    return ChangeEntry(args);
}

int CLibraryCommand::ChangeEntry(const CLibraryArguments& args)
{
    const auto entry = ByLabel(args.positional[0]);
    if (!entry)
        return EXIT_ERROR;
    std::u16string error;
    if (args.command == "remove")
        return m_pLibrary->Remove(entry->m_id, error) ? Reindex(false, false) : Fail(error);
    if (args.command == "label")
        return m_pLibrary->SetLabel(entry->m_id, Utf8ToUtf16(args.positional[1]), error) ? EXIT_OK : Fail(error);
    return m_pLibrary->SetNote(entry->m_id, Utf8ToUtf16(args.positional[1]), error) ? EXIT_OK : Fail(error);
}

// A hit's line: LABEL TAB PATH, with --long TAB SIZE TAB DATE (no line end).
void AppendHitLine(const CLibraryCatalog& c, const CLibraryHit& hit, bool wide, std::string& line)
{
    line = EncodeNativeName(c.m_strLabel);
    line += '\t';
    line += EncodeNativeName(hit.m_strPath);
    if (!wide)
        return;
    line += '\t';
    if (!hit.m_bFolder)
        line += std::to_string(hit.m_size);
    line += '\t';
    line += EncodeNativeName(FormatFileDate(FILETIME::FromValue(hit.m_writeTime)));
}

int CLibraryCommand::Find(const CQdxMultiFind& find)
{
    std::vector<CLibraryCatalog> catalogs;
    CLibrarySearchRequest request;
    request.m_strText = find.m_strText;
    request.m_options = find.m_match;
    request.m_filter = find.m_filter;
    if (find.m_from)
        request.m_from = Utf8ToUtf16(*find.m_from);
    request.m_bTestFolders = find.m_bTestFolders;
    request.m_bTestFiles = find.m_bTestFiles;
    // The pattern is made here first, for its error before any catalog is read and its
    // notice before the hits; the search makes it again with the same dictionary.
    std::optional<CRomajiDictionary> romaji;
    if (find.m_match.m_bRomaji)
        request.m_pRomaji = &romaji.emplace();
    const CPreparedPattern prepared = PrepareSearchPattern(request.m_strText, request.m_options, request.m_pRomaji);
    if (!prepared.m_pattern)
        return Fail(prepared.m_strError);
    if (!prepared.m_strNotice.empty())
        Fail(prepared.m_strNotice);  // only a line: the search goes on
    if (find.m_bLibrary) {
        if (!OpenLibrary())
            return EXIT_ERROR;
        // The index checks each catalog file as the refresh just found it, not again; a
        // refresh that changed nothing read the list just now as well.
        auto refresh = RefreshList();
        std::u16string error;
        if (refresh && refresh->m_list)
            catalogs = std::move(*refresh->m_list);
        else
            catalogs = m_pLibrary->Catalogs(error);
        if (!error.empty())
            return Fail(error);
        if (refresh)
            NoteLookedFiles(*refresh, catalogs);
        if (catalogs.empty()) {
            // Not an error, but no hit either: say why there is none.
            Fail(u"ライブラリにカタログがありません (qdx library add FILE で追加できます)。");
            return EXIT_NO_HITS;
        }
        request.m_strLibraryFolder = m_pLibrary->Folder();
    } else {
        // Files given by name: read from their files, in the order given.
        request.m_bUseIndex = false;
        for (size_t i = 0; i < find.m_files.size(); ++i) {
            CLibraryCatalog c;
            c.m_id = int64_t(i + 1);
            c.m_strPath = find.m_files[i];
            c.m_strLabel = CCatalogLibrary::DefaultLabel(find.m_files[i]);
            catalogs.push_back(std::move(c));
        }
    }
    std::string line;
    const std::atomic<bool> never{false};
    CProgressCounters progress;
    const CLibrarySearchOutcome outcome = SearchLibrary(
        catalogs, request,
        [&](const CLibraryCatalog& c, const CLibraryHit& hit) {
            AppendHitLine(c, hit, find.m_bLong, line);
            if (m_bOutTerminal)
                line = TerminalBytes(line);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), m_out);
            return true;
        },
        never, progress);
    for (const CLibraryProblem& problem : outcome.m_problems) {
        for (const CLibraryCatalog& c : catalogs) {
            if (c.m_id == problem.m_catalogId)
                Fail(c.m_strLabel + u": " + problem.m_strMessage);
        }
    }
    if (find.m_bLibrary && m_bErrTerminal && outcome.m_scannedCatalogs > 0)
        Fail(u"索引が古いか無いカタログ " + Utf8ToUtf16(std::to_string(outcome.m_scannedCatalogs)) +
             u" 件はファイルから読みました (qdx library reindex で索引を更新できます)。");
    if (!outcome.m_problems.empty())
        return EXIT_ERROR;
    // As find in one FILE says of a PATH it does not hold, when none of them holds it.
    if (request.m_from && outcome.m_catalogsWithFrom == 0)
        return Fail(TEXT_PATH_NOT_FOUND);
    return outcome.m_hits > 0 ? EXIT_OK : EXIT_NO_HITS;
}

}  // namespace

int RunQdxLibrary(int argc, char** argv, FILE* out, FILE* err)
{
    CLibraryCommand command(out, err);
    return command.Run(argc, argv);
}

int RunQdxMultiFind(const CQdxMultiFind& find, FILE* out, FILE* err)
{
    // The library is opened inside Find, and only if the request asks for it, so named files can
    // be searched without one.
    CLibraryCommand command(out, err);
    return command.Find(find);
}

std::optional<std::vector<CLibraryCatalog>> ReadLibraryCatalogs(FILE* err)
{
    CLibraryCommand command(stdout, err);
    return command.Catalogs();
}

std::optional<std::vector<std::u16string>> FindInOneCatalogByIndex(const CQdxMultiFind& find, size_t limit)
{
    // Width, kana, romaji and expressions have no keys in the index: it would read every
    // block, which the file does as well.
    if (find.m_files.size() != 1 || find.m_from || find.m_match.m_bWidth || find.m_match.m_bKana ||
        find.m_match.m_bRomaji || find.m_match.m_bRegex || find.m_strText.empty())
        return std::nullopt;
    const std::string folder = CCatalogLibrary::DefaultFolder();
    struct stat st;
    if (::stat((folder + "/library.sqlite").c_str(), &st) != 0)
        return std::nullopt;  // no library: none is made for a find in one file
    char* resolved = ::realpath(find.m_files[0].c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    const std::string absolute(resolved);
    std::free(resolved);
    std::u16string error;
    const auto library = CCatalogLibrary::Open(folder, error);
    if (!library)
        return std::nullopt;
    std::vector<CLibraryCatalog> listed;
    for (CLibraryCatalog& c : library->Catalogs(error))
        if (c.m_strPath == absolute && !c.m_bMissing)
            listed.push_back(std::move(c));
    if (listed.size() != 1 || !error.empty())
        return std::nullopt;
    CLibrarySearchRequest request;
    request.m_strText = find.m_strText;
    request.m_options = find.m_match;
    request.m_filter = find.m_filter;
    request.m_bTestFolders = find.m_bTestFolders;
    request.m_bTestFiles = find.m_bTestFiles;
    request.m_strLibraryFolder = library->Folder();
    std::vector<std::u16string> hits;
    bool tooMany = false;
    const std::atomic<bool> never{false};
    CProgressCounters progress;
    const CLibrarySearchOutcome outcome = SearchLibrary(
        listed, request,
        [&](const CLibraryCatalog&, const CLibraryHit& hit) {
            if (hits.size() == limit) {
                tooMany = true;
                return false;
            }
            hits.push_back(hit.m_strPath);
            return true;
        },
        never, progress);
    if (tooMany || outcome.m_indexedCatalogs != 1 || !outcome.m_problems.empty())
        return std::nullopt;
    if (g_qdxTestOptions.m_pIndexedFinds)
        ++*g_qdxTestOptions.m_pIndexedFinds;
    return hits;
}
