#include "DiskVerify.h"

#include "ArchiveException.h"
#include "CatalogStream.h"
#include "FileErrorMessage.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "ScanFolder.h"
#include "SystemErrorText.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace {
CVerifyResult Ended(VerifyStatus status, std::u16string message)
{
    CVerifyResult result;
    result.m_status = status;
    result.m_strMessage = std::move(message);
    return result;
}

// What the process lacked, as a save says it.
std::u16string ResourceErrorText(const std::system_error& error)
{
    const int code = error.code().value();
    if (code == EMFILE || code == ENFILE)
        return u"フォルダを開けません: " + DecodeNativeName(SystemErrorText(code)) +
               u" (プログラムが開けるファイルの数の上限です)";
    if (code == EAGAIN)
        return u"スレッドを開始できません (システムの上限に達しています)";
    return u"システムの資源が足りません (" + DecodeNativeName(SystemErrorText(code)) + u")";
}

// The catalog's own error, when it has one.
std::optional<CVerifyResult> CatalogError(const std::string& catalogPath)
{
    const CStreamOutcome check = CheckCatalog(catalogPath);
    if (check.m_status == LoadStatus::loaded)
        return std::nullopt;
    CVerifyResult result =
        Ended(check.m_status == LoadStatus::cancelled ? VerifyStatus::cancelled : VerifyStatus::catalogFailed,
              check.m_strMessage);
    result.m_loadStatus = check.m_status;
    return result;
}

// The mount point joined with the saved path inside its file system.
std::string Inside(const std::string& mount, std::string_view path)
{
    if (path.empty() || path == "/")
        return mount;
    if (mount == "/")
        return std::string(path);
    return mount + std::string(path);
}

// Where the catalog's disk is mounted now, from its facts; a result when it cannot be found.
std::optional<CVerifyResult> FindFolder(const std::string& catalogPath, const CBlockContents& block,
                                        const CSystemPaths& paths, std::string& folder)
{
    const std::optional<CVolumeFacts>& facts = block.m_extras.m_facts;
    const std::string_view uuid = facts ? facts->Get(VOLUME_UUID).value_or("") : "";
    const std::string_view label = facts ? facts->Get(VOLUME_LABEL).value_or("") : "";
    if (uuid.empty() && label.empty()) {
        // No disk to look for (a tmpfs, a network file system): the folder as it was saved.
        if (const auto target = facts ? facts->Get(VOLUME_TARGET) : std::nullopt; target && !target->empty()) {
            folder = std::string(*target);
            return std::nullopt;
        }
        return Ended(VerifyStatus::noFolder,
                     u"カタログにディスクの情報がありません。照合するフォルダを指定してください: " +
                         DecodeNativeName(catalogPath));
    }
    const std::optional<std::string> mount = FindMountedVolume(uuid, label, paths);
    if (!mount)
        return Ended(VerifyStatus::notConnected, DiskNotConnectedText(uuid, label));
    folder = Inside(*mount, facts->Get(VOLUME_PATH).value_or("/"));
    return std::nullopt;
}

// A path of the scan's report as a comparison's path of a folder ("\A\B\"), or nothing
// when it does not lie below the scanned folder.
std::optional<std::u16string> FolderPathOf(const std::string& problem, const std::string& top)
{
    if (problem.compare(0, top.size(), top) != 0)
        return std::nullopt;
    std::string_view below = std::string_view(problem).substr(top.size());
    while (!below.empty() && below.front() == '/')
        below.remove_prefix(1);
    std::u16string path = u"\\";
    for (size_t pos = 0; pos < below.size();) {
        size_t end = below.find('/', pos);
        if (end == std::string_view::npos)
            end = below.size();
        if (end > pos) {
            path += DecodeNativeName(below.substr(pos, end - pos));
            path += u'\\';
        }
        pos = end + 1;
    }
    return path;
}

// Leaves out what lies below a live folder that could not be read: it is there, its
// content unknown, not removed.
void LeaveOutUnread(std::vector<CDiffEntry>& entries, const CScanReport& scan, const std::string& top)
{
    std::unordered_set<std::u16string> unread;
    for (const CScanProblem& problem : scan.m_problems)
        if (problem.m_kind == CScanProblem::Kind::unreadableFolder)
            if (auto path = FolderPathOf(problem.m_strPath, top); path && path->size() > 1)
                unread.insert(std::move(*path));
    if (unread.empty())
        return;
    // Each folder above an entry looked up once: many unread folders cost no more per entry.
    std::erase_if(entries, [&unread](const CDiffEntry& entry) {
        const std::u16string_view path(entry.path);
        for (size_t end = path.find(u'\\', 1); end != std::u16string_view::npos && end + 1 < path.size();
             end = path.find(u'\\', end + 1))
            if (unread.count(std::u16string(path.substr(0, end + 1))) != 0)
                return true;
        return false;
    });
}

// A folder's path as the scanner takes it: no trailing slash, so that its reports begin with
// the same bytes.
std::string Trimmed(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void Compare(const std::string& catalogPath, const CVerifyOptions& options, const std::optional<CContentHashes>& saved,
             CVerifyResult& result)
{
    CFolderInfo root;
    CScanOptions scan;
    scan.m_pCancel = options.m_pStop;
    scan.m_pProgress = options.m_pProgress;
    scan.m_nThreads = options.m_nScanThreads > 0 ? options.m_nScanThreads : DefaultScanThreads();
    ScanFolder(root, result.m_strFolder, &result.m_scan, &scan);
    if (result.m_scan.m_nRootError != 0) {
        result.m_status = VerifyStatus::folderFailed;
        result.m_strMessage = FileErrorMessage(result.m_scan.m_nRootError, DecodeNativeName(result.m_strFolder));
        return;
    }
    std::optional<CContentHashes> live;
    if (saved && !options.m_bQuick) {
        CHashOptions hashing;
        hashing.m_pCancel = options.m_pStop;
        hashing.m_pProgress = options.m_pProgress;
        live = HashContents(root, result.m_strFolder, &result.m_hashes, &hashing);
    }
    CDiffContents contents;
    if (live) {
        contents.m_pTree = &*live;
        contents.m_pCatalog = &*saved;
        result.m_bContents = true;
    }
    result.m_diff = DiffTreeWithCatalog(&root, TreeSide::newSide, catalogPath, CDiffOptions{}, options.m_pStop,
                                        options.m_pProgress, live ? &contents : nullptr);
    if (result.m_diff.m_status != LoadStatus::loaded) {
        result.m_status =
            result.m_diff.m_status == LoadStatus::cancelled ? VerifyStatus::cancelled : VerifyStatus::catalogFailed;
        result.m_loadStatus = result.m_diff.m_status;
        result.m_strMessage = result.m_diff.m_strMessage;
        return;
    }
    LeaveOutUnread(result.m_diff.m_entries, result.m_scan, result.m_strFolder);
    result.m_status = VerifyStatus::compared;
}
}  // namespace

std::optional<std::string> FindSavedFolder(const std::string& catalogPath, const CSystemPaths& paths)
{
    CBlockContents block;
    int error = 0;
    if (!ReadCatalogExtras(catalogPath, ExtrasWanted::facts, block, error) || block.m_verdict != BlockVerdict::intact ||
        !block.m_extras.m_facts)
        return std::nullopt;
    std::string folder;
    if (FindFolder(catalogPath, block, paths, folder))
        return std::nullopt;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return Trimmed(folder);
}

std::string LivePath(const std::string& folder, std::u16string_view entryPath)
{
    std::string path = folder == "/" ? std::string() : folder;
    for (const char c : EncodeNativeName(entryPath))
        path += c == '\\' ? '/' : c;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path.empty() ? "/" : path;
}

std::u16string DiskNotConnectedText(std::string_view uuid, std::string_view label)
{
    std::u16string text = u"ディスク";
    if (!label.empty())
        text += u"「" + DecodeNativeName(label) + u"」";
    if (!uuid.empty())
        text += u"(UUID " + DecodeNativeName(uuid) + u")";
    return text + u" が接続されていません";
}

CVerifyResult VerifyCatalogOnDisk(const std::string& catalogPath, const CVerifyOptions& options)
{
    const CSystemPaths defaults;
    const CSystemPaths& paths = options.m_pSystemPaths ? *options.m_pSystemPaths : defaults;
    CBlockContents block;
    int error = 0;
    const ExtrasWanted wanted = options.m_bQuick ? ExtrasWanted::facts : ExtrasWanted::hashes;
    // A catalog that is no regular file (a pipe) is read as a stream by the comparison; its
    // facts and hashes cannot be found from its end.
    if (!ReadCatalogExtras(catalogPath, wanted, block, error) || block.m_verdict != BlockVerdict::intact)
        block = CBlockContents();
    try {
        std::string folder = options.m_strFolder;
        if (folder.empty())
            if (auto ended = FindFolder(catalogPath, block, paths, folder)) {
                // The catalog's own error wins over what its facts lack.
                if (auto error = CatalogError(catalogPath))
                    return std::move(*error);
                return std::move(*ended);
            }
        CVerifyResult result;
        result.m_strFolder = Trimmed(folder);
        Compare(catalogPath, options, block.m_extras.m_hashes, result);
        return result;
    } catch (const CCancelledException&) {
        return Ended(VerifyStatus::cancelled, {});
    } catch (const std::bad_alloc&) {
        return Ended(VerifyStatus::failed, u"メモリが足りません");
    } catch (const std::system_error& e) {
        return Ended(VerifyStatus::failed, ResourceErrorText(e));
    }
}
