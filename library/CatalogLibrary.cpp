#include "CatalogLibrary.h"

#include "CatalogFormat.h"
#include "ExtensionBlock.h"
#include "LibraryStrings.h"
#include "NameCodec.h"
#include "RegularFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int BUSY_TIMEOUT_MS = 10000;  // a long add in another process may hold the lock a while
// A look before reading tries the write lock this long only: a list as last written, at once,
// is better than one a moment newer after a wait.
constexpr int TRY_LOCK_MS = 250;

// The schema steps: step n turns version n into n + 1. A new version appends a step.
constexpr const char* MIGRATIONS[] = {
    "CREATE TABLE catalog ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"  // never reused: a view may still hold an old one
    "  path BLOB NOT NULL UNIQUE,"
    "  label TEXT NOT NULL UNIQUE,"
    "  saved_folder BLOB NOT NULL DEFAULT x'',"
    "  saved_time INTEGER NOT NULL DEFAULT 0,"
    "  folders INTEGER NOT NULL DEFAULT 0,"
    "  files INTEGER NOT NULL DEFAULT 0,"
    "  file_size INTEGER NOT NULL DEFAULT 0,"
    "  file_time_ns INTEGER NOT NULL DEFAULT 0,"
    "  note TEXT NOT NULL DEFAULT '',"
    "  watch_folder BLOB NOT NULL DEFAULT x'',"
    "  missing INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE watch_folder (path BLOB PRIMARY KEY);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO meta VALUES ('revision', 0);",
    // A watched folder's file system when it was watched (NULL: watched before this was
    // noted; learnt at the first look that finds all its catalogs), and whether it was a
    // mount point then: an unplugged disk is told from a folder whose files were removed.
    "ALTER TABLE watch_folder ADD COLUMN device INTEGER;"
    "ALTER TABLE watch_folder ADD COLUMN mount_point INTEGER NOT NULL DEFAULT 0;",
    // The volume facts of a catalog's extension block, a row for each entry that has them
    // (entries read before this get theirs when their file is read again), gone with it.
    "CREATE TABLE IF NOT EXISTS catalog_volume ("
    "  catalog_id INTEGER PRIMARY KEY,"
    "  volume_uuid TEXT NOT NULL DEFAULT '',"
    "  volume_label TEXT NOT NULL DEFAULT '',"
    "  capacity INTEGER NOT NULL DEFAULT -1,"
    "  free_bytes INTEGER NOT NULL DEFAULT -1);"
    "CREATE TRIGGER IF NOT EXISTS catalog_volume_gone AFTER DELETE ON catalog "
    "BEGIN DELETE FROM catalog_volume WHERE catalog_id = old.id; END;",
};
constexpr int STEP_COUNT = int(sizeof(MIGRATIONS) / sizeof(MIGRATIONS[0]));
static_assert(STEP_COUNT == CCatalogLibrary::SCHEMA_VERSION);

constexpr const char* COLUMNS =
    "id, path, label, saved_folder, saved_time, folders, files, file_size, file_time_ns, note, watch_folder, missing, "
    "volume_uuid, volume_label, capacity, free_bytes";
// An entry with its volume facts, when it has them.
constexpr const char* ENTRIES = " FROM catalog LEFT JOIN catalog_volume ON catalog_id = id";

// A prepared statement, finalized when it goes.
class CStatement {
public:
    CStatement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~CStatement() { sqlite3_finalize(m_stmt); }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    bool Ok() const { return m_rc == SQLITE_OK; }
    CStatement& Bind(int i, int64_t v)
    {
        Check(sqlite3_bind_int64(m_stmt, i, v));
        return *this;
    }
    CStatement& Bind(int i, std::string_view bytes)
    {
        Check(sqlite3_bind_blob(m_stmt, i, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    CStatement& BindText(int i, std::u16string_view text)
    {
        const std::string bytes = EncodeNativeName(text);
        Check(sqlite3_bind_text(m_stmt, i, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (kept for Ok()).
    int Step()
    {
        if (m_rc != SQLITE_OK)
            return m_rc;
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_rc = rc;
        return rc;
    }
    int64_t Int(int i) const { return sqlite3_column_int64(m_stmt, i); }
    bool IsNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    std::string Bytes(int i) const
    {
        const void* p = sqlite3_column_blob(m_stmt, i);
        return p ? std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(m_stmt, i))) : std::string();
    }
    std::u16string Text(int i) const { return DecodeNativeName(Bytes(i)); }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK && m_rc == SQLITE_OK)
            m_rc = rc;
    }
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

CLibraryCatalog ReadRow(const CStatement& s)
{
    CLibraryCatalog c;
    c.m_id = s.Int(0);
    c.m_strPath = s.Bytes(1);
    c.m_strLabel = s.Text(2);
    c.m_strSavedFolder = s.Bytes(3);
    c.m_savedTime = s.Int(4);
    c.m_folderCount = s.Int(5);
    c.m_fileCount = s.Int(6);
    c.m_fileSize = s.Int(7);
    c.m_fileTimeNs = s.Int(8);
    c.m_strNote = s.Text(9);
    c.m_strWatchFolder = s.Bytes(10);
    c.m_bMissing = s.Int(11) != 0;
    if (!s.IsNull(12)) {
        c.m_strVolumeUuid = s.Bytes(12);
        c.m_strVolumeLabel = s.Bytes(13);
        c.m_volumeCapacity = s.Int(14);
        c.m_volumeFree = s.Int(15);
    }
    return c;
}

std::u16string DbError(sqlite3* db)
{
    if (!db)
        return LibraryDatabaseError(SQLITE_NOMEM, 0, "out of memory");
    return LibraryDatabaseError(sqlite3_extended_errcode(db), sqlite3_system_errno(db), sqlite3_errmsg(db));
}

bool MakeFolders(const std::string& folder, std::u16string& error)
{
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = LibraryFileError(errno, part);
            return false;
        }
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = LibraryNotAFolder(folder);
        return false;
    }
    return true;
}

std::string Absolute(const std::string& path)
{
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string result(resolved);
        std::free(resolved);
        return result;
    }
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// The folder an absolute path is in ("/" for "/" itself).
std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The fields that come from the catalog file itself: its header totals, size and time, and
// the volume facts of its extension block (volume false: none, or a block not intact).
struct CFileFacts {
    int64_t folders = 0;
    int64_t files = 0;
    int64_t size = 0;
    int64_t timeNs = 0;
    bool volume = false;
    std::string uuid;
    std::string label;
    int64_t capacity = -1;
    int64_t free = -1;
};

// A decimal count of bytes as the facts hold it; -1 when it is none.
int64_t ByteCount(const std::optional<std::string_view>& text)
{
    if (!text || text->empty() || text->size() > 19 || text->find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    return int64_t(std::strtoull(std::string(*text).c_str(), nullptr, 10));
}

// The volume facts from the block at the file's end: two reads, the tree left unread.
void ReadVolumeFacts(int fd, uint64_t size, CFileFacts& facts)
{
    CFileBlockSource source(fd, size);
    const CBlockContents block = ReadExtensionBlockFromEnd(source, ExtrasWanted::facts);
    if (block.m_verdict != BlockVerdict::intact || !block.m_extras.m_facts)
        return;
    const CVolumeFacts& volume = *block.m_extras.m_facts;
    facts.volume = true;
    facts.uuid = std::string(volume.Get(VOLUME_UUID).value_or(""));
    facts.label = std::string(volume.Get(VOLUME_LABEL).value_or(""));
    facts.capacity = ByteCount(volume.Get(VOLUME_CAPACITY));
    facts.free = ByteCount(volume.Get(VOLUME_FREE));
}

int64_t ModificationNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// openError, when given, receives the reason the file could not be opened (0 when it
// could): a FIFO or a device named *.qdx is refused there, never waited for.
bool ReadFacts(const std::string& path, CFileFacts& facts, std::u16string& error, int* openError = nullptr)
{
    int opened = 0;
    struct stat st;
    const int fd = OpenRegularFile(path, opened, &st);
    if (openError)
        *openError = opened;
    if (fd < 0) {
        error = LibraryFileError(opened, path);
        return false;
    }
    bool ok = true;
    facts.size = st.st_size;
    facts.timeNs = ModificationNs(st);
    // A zero-length file is an empty catalog; anything else starts with the two totals.
    if (st.st_size != 0) {
        uint8_t head[CATALOG_HEADER_BYTES];
        if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head)) {
            ok = false;
            error = LibraryNotACatalog(path);
        } else {
            const CCatalogHeader header = DecodeCatalogHeader(head);
            facts.folders = header.m_folderTotal;
            facts.files = header.m_fileTotal;
            // Every entry takes at least its fixed fields (its two line ends are 4 bytes
            // more, left out of this loose bound): totals the file cannot hold mean it is
            // no catalog (a text file, say), which would otherwise enter the list with
            // absurd counts.
            const uint64_t room = (uint64_t(st.st_size) - sizeof head) / FIXED_FIELD_BYTES;
            if (facts.folders < 0 || facts.files < 0 || uint64_t(facts.folders) > room ||
                uint64_t(facts.files) > room - uint64_t(facts.folders)) {
                ok = false;
                error = LibraryNotACatalog(path);
            }
        }
    }
    if (ok && st.st_size != 0)
        ReadVolumeFacts(fd, uint64_t(st.st_size), facts);
    ::close(fd);
    return ok;
}

bool IsCatalogName(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 4 && name[0] != '.' && std::strcmp(name + n - 4, ".qdx") == 0;
}

// Every internal step that can fail returns false (or an empty optional) with error set for
// the user, and nothing else: "not found" is a value of its own, never an empty error.

// Runs sql (one or more statements without results), or fails with the database's message.
bool Exec(sqlite3* db, const char* sql, std::u16string& error)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    error = DbError(db);
    return false;
}

// Runs a statement that returns no rows, or fails with the database's message.
bool Execute(CStatement& s, sqlite3* db, std::u16string& error)
{
    if (s.Step() == SQLITE_DONE)
        return true;
    error = DbError(db);
    return false;
}

// A transaction that rolls back unless committed. BEGIN IMMEDIATE takes the write lock at
// once, so two writers wait for each other (busy timeout) instead of failing half-way.
class CTransaction {
public:
    explicit CTransaction(sqlite3* db) : m_db(db)
    {
        m_bOpen = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CTransaction()
    {
        if (m_bOpen)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    bool Begun() const { return m_bOpen; }
    // Begun, else false with the database's reason.
    bool Begun(std::u16string& error) const
    {
        if (!m_bOpen)
            error = DbError(m_db);
        return m_bOpen;
    }
    // Counts the change in the revision and commits it.
    bool Commit(std::u16string& error)
    {
        if (!Exec(m_db, "UPDATE meta SET value = value + 1 WHERE key = 'revision'", error) ||
            !Exec(m_db, "COMMIT", error))
            return false;
        m_bOpen = false;
        return true;
    }

private:
    sqlite3* m_db;
    bool m_bOpen = false;
};

}  // namespace

std::string CCatalogLibrary::DefaultFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/quorrin";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.local/share/quorrin";
}

std::u16string CCatalogLibrary::DefaultLabel(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qdx") == 0)
        name.resize(name.size() - 4);
    return DecodeNativeName(name);
}

std::string CCatalogLibrary::DatabasePath(const std::string& folder) { return folder + "/library.sqlite"; }

namespace {

// Why this process may not write the database and make its -wal and -shm beside it: the
// errno, 0 when it may.
int WriteRefusal(const std::string& folder, const std::string& path)
{
    if (::access(folder.c_str(), W_OK) != 0)
        return errno;
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

// The schema version, checked for range: one no version of this code wrote (negative, or
// newer) is refused before anything is done by it.
bool ReadVersion(sqlite3* db, int& version, std::u16string& error)
{
    CStatement s(db, "PRAGMA user_version");
    if (s.Step() != SQLITE_ROW) {
        error = DbError(db);
        return false;
    }
    version = int(s.Int(0));
    if (version >= 0 && version <= CCatalogLibrary::SCHEMA_VERSION)
        return true;
    error = version < 0 ? LibraryUnknownSchema(version) : LibraryNewerSchema(version);
    return false;
}

// Brings the schema to this code's version in one write transaction. The version is read
// again under the lock: another program may have migrated it meanwhile.
bool Migrate(sqlite3* db, std::u16string& error)
{
    CTransaction tx(db);
    int version = 0;
    if (!tx.Begun(error) || !ReadVersion(db, version, error))
        return false;
    if (version == CCatalogLibrary::SCHEMA_VERSION)
        return true;
    for (int step = version; step < CCatalogLibrary::SCHEMA_VERSION; ++step) {
        if (!Exec(db, MIGRATIONS[step], error))
            return false;
    }
    const std::string set = "PRAGMA user_version = " + std::to_string(CCatalogLibrary::SCHEMA_VERSION);
    return Exec(db, set.c_str(), error) && tx.Commit(error);
}

// The path as an SQLite URI (every byte but the plain ones escaped).
std::string FileUri(const std::string& path)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 15];
        }
    }
    return uri;
}

sqlite3* OpenConnection(const std::string& name, int flags, std::u16string& error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = DbError(db);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    return db;
}

bool HasWal(const std::string& path)
{
    struct stat wal;
    return ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size != 0;
}

bool IsFullDisk(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    const int system = sqlite3_system_errno(db);
    return code == SQLITE_FULL ||
           ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN) && (system == ENOSPC || system == EDQUOT));
}

// The database file read as it is, without the -shm that WAL needs: right only while there
// is no -wal, for then the file itself holds every commit.
sqlite3* OpenImmutable(const std::string& path, int& version, std::u16string& error)
{
    sqlite3* db = OpenConnection(FileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, error);
    if (db && !ReadVersion(db, version, error)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A read-only connection whose schema version has been read. Where the -shm cannot be made
// (a folder this process may not write) and there is no -wal, the file is read as it is;
// with a -wal but no -shm there is no safe way to read it, and SQLite's refusal is passed on.
sqlite3* OpenReadOnly(const std::string& path, int& version, std::u16string& error)
{
    sqlite3* db = OpenConnection(path, SQLITE_OPEN_READONLY, error);
    if (!db)
        return nullptr;
    if (ReadVersion(db, version, error))
        return db;
    const bool asItIs = sqlite3_errcode(db) == SQLITE_READONLY && !HasWal(path);
    sqlite3_close(db);
    if (!asItIs)
        return nullptr;
    error.clear();
    return OpenImmutable(path, version, error);
}

}  // namespace

std::unique_ptr<CCatalogLibrary> CCatalogLibrary::Open(const std::string& folder, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    if (!MakeFolders(folder, error))
        return nullptr;
    const std::string path = DatabasePath(folder);
    if (const int refusal = WriteRefusal(folder, path); refusal != 0) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            error = LibraryFileError(errno == ENOENT ? refusal : errno, errno == ENOENT ? folder : path);
            return nullptr;
        }
        int version = 0;
        sqlite3* db = OpenReadOnly(path, version, error);
        if (!db)
            return nullptr;
        std::unique_ptr<CCatalogLibrary> library(new CCatalogLibrary(folder, db, SQLITE_READONLY));
        // The list's table is the same in every version; one without it cannot be made here.
        if (version == 0) {
            error = LibraryFileError(refusal, path);
            return nullptr;
        }
        return library;
    }
    sqlite3* db = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!db)
        return nullptr;
    std::unique_ptr<CCatalogLibrary> library(new CCatalogLibrary(folder, db, 0));
    // WAL: readers never wait for the writer; NORMAL sync is still safe against a killed
    // process (only a power loss can drop the last commits).
    int version = 0;
    if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON", error) ||
        !ReadVersion(db, version, error)) {
        // A full disk where the -shm cannot be made: with no -wal the file alone holds the
        // list, which can still be read as last written.
        if (!IsFullDisk(db) || HasWal(path))
            return nullptr;
        library.reset();
        std::u16string ignored;
        db = OpenImmutable(path, version, ignored);
        if (!db)
            return nullptr;
        library.reset(new CCatalogLibrary(folder, db, SQLITE_FULL));
        if (version == 0)
            return nullptr;
        error.clear();
        return library;
    }
    // Only a migration writes: a library of this version is read without the write lock, so
    // opening it does not wait for another program's change.
    if (version < SCHEMA_VERSION && !Migrate(db, error))
        return nullptr;
    return library;
}

CCatalogLibrary::CCatalogLibrary(std::string folder, sqlite3* db, int readOnly)
    : m_strFolder(std::move(folder)), m_db(db), m_readOnly(readOnly)
{}

bool CCatalogLibrary::RefuseChange(std::u16string& error) const
{
    if (m_readOnly == 0)
        return false;
    error = LibraryDatabaseError(m_readOnly, 0, {});
    return true;
}

CCatalogLibrary::~CCatalogLibrary() { sqlite3_close(m_db); }

namespace {

// Every entry, in the library's order.
bool ReadCatalogs(sqlite3* db, std::vector<CLibraryCatalog>& list, std::u16string& error)
{
    list.clear();
    CStatement s(db, (std::string("SELECT ") + COLUMNS + ENTRIES + " ORDER BY label, id").c_str());
    while (s.Step() == SQLITE_ROW)
        list.push_back(ReadRow(s));
    if (s.Ok())
        return true;
    error = DbError(db);
    list.clear();
    return false;
}

// The entry the condition picks, in found; found empty when there is none.
template <typename BindFn> bool SelectOne(sqlite3* db, const char* where, BindFn bind,
                                          std::optional<CLibraryCatalog>& found, std::u16string& error)
{
    found.reset();
    CStatement s(db, (std::string("SELECT ") + COLUMNS + ENTRIES + " WHERE " + where).c_str());
    bind(s);
    if (s.Step() == SQLITE_ROW)
        found = ReadRow(s);
    if (s.Ok())
        return true;
    error = DbError(db);
    return false;
}

// The public lookups' form: nothing both for no such entry and for a failure (error set).
template <typename BindFn>
std::optional<CLibraryCatalog> LookUp(sqlite3* db, const char* where, BindFn bind, std::u16string& error)
{
    std::optional<CLibraryCatalog> found;
    SelectOne(db, where, bind, found, error);
    return found;
}

}  // namespace

std::vector<CLibraryCatalog> CCatalogLibrary::Catalogs(std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    std::vector<CLibraryCatalog> list;
    ReadCatalogs(m_db, list, error);
    return list;
}

std::optional<CLibraryCatalog> CCatalogLibrary::Catalog(int64_t id, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    return LookUp(
        m_db, "id = ?", [&](CStatement& s) { s.Bind(1, id); }, error);
}

std::optional<CLibraryCatalog> CCatalogLibrary::FindByLabel(std::u16string_view label, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    return LookUp(
        m_db, "label = ?", [&](CStatement& s) { s.BindText(1, label); }, error);
}

std::optional<CLibraryCatalog> CCatalogLibrary::FindByPath(const std::string& path, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    const std::string absolute = Absolute(path);
    return LookUp(
        m_db, "path = ?", [&](CStatement& s) { s.Bind(1, absolute); }, error);
}

namespace {

// The volume facts of entry id as its file holds them now, inside an open transaction.
bool StoreVolume(sqlite3* db, int64_t id, const CFileFacts& facts, std::u16string& error)
{
    if (!facts.volume) {
        CStatement del(db, "DELETE FROM catalog_volume WHERE catalog_id = ?");
        return Execute(del.Bind(1, id), db, error);
    }
    CStatement s(db, "INSERT OR REPLACE INTO catalog_volume VALUES (?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, id).Bind(4, facts.capacity).Bind(5, facts.free);
    s.BindText(2, DecodeNativeName(facts.uuid)).BindText(3, DecodeNativeName(facts.label));
    return Execute(s, db, error);
}

// Writes one entry inside an open transaction: replaces the entry matched by label (else by
// path), as Add describes. watch: the watched folder (empty for an entry added by hand).
std::optional<int64_t> StoreEntry(sqlite3* db, const std::string& path, const CFileFacts& facts,
                                  const CLibraryAddOptions& options, const std::string& watch, std::u16string& error)
{
    std::optional<CLibraryCatalog> byPath, byLabel;
    if (!SelectOne(
            db, "path = ?", [&](CStatement& s) { s.Bind(1, path); }, byPath, error))
        return std::nullopt;
    const std::u16string label = options.label ? *options.label
                                 : byPath      ? byPath->m_strLabel
                                               : CCatalogLibrary::DefaultLabel(path);
    if (label.empty()) {
        error = LibraryEmptyLabel();
        return std::nullopt;
    }
    if (!SelectOne(
            db, "label = ?", [&](CStatement& s) { s.BindText(1, label); }, byLabel, error))
        return std::nullopt;
    const std::optional<CLibraryCatalog>& earlier = byLabel ? byLabel : byPath;
    if (byPath && byLabel && byPath->m_id != byLabel->m_id) {
        // The file now holds the catalog of that label; its old entry goes.
        CStatement del(db, "DELETE FROM catalog WHERE id = ?");
        if (!Execute(del.Bind(1, byPath->m_id), db, error))
            return std::nullopt;
    }
    const std::string savedFolder = options.savedFolder ? *options.savedFolder
                                    : earlier           ? earlier->m_strSavedFolder
                                                        : std::string();
    const int64_t savedTime = options.savedTime ? *options.savedTime : facts.timeNs / 1000000000;
    const std::string watchFolder = earlier && watch.empty() ? earlier->m_strWatchFolder : watch;
    CStatement s(db, earlier ? "UPDATE catalog SET path = ?1, label = ?2, saved_folder = ?3, saved_time = ?4, "
                               "folders = ?5, files = ?6, file_size = ?7, file_time_ns = ?8, watch_folder = ?9, "
                               "missing = 0 WHERE id = ?10"
                             : "INSERT INTO catalog (path, label, saved_folder, saved_time, folders, files, "
                               "file_size, file_time_ns, watch_folder) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    s.Bind(1, path).BindText(2, label).Bind(3, savedFolder).Bind(4, savedTime).Bind(5, facts.folders);
    s.Bind(6, facts.files).Bind(7, facts.size).Bind(8, facts.timeNs).Bind(9, watchFolder);
    if (earlier)
        s.Bind(10, earlier->m_id);
    if (!Execute(s, db, error))
        return std::nullopt;
    const int64_t id = earlier ? earlier->m_id : sqlite3_last_insert_rowid(db);
    if (!StoreVolume(db, id, facts, error))
        return std::nullopt;
    return id;
}

}  // namespace

std::optional<CLibraryCatalog> CCatalogLibrary::Add(const std::string& path, const CLibraryAddOptions& options,
                                                    std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    if (RefuseChange(error))
        return std::nullopt;
    const std::string absolute = Absolute(path);
    CFileFacts facts;
    if (!ReadFacts(absolute, facts, error))
        return std::nullopt;
    CTransaction tx(m_db);
    if (!tx.Begun(error))
        return std::nullopt;
    const std::optional<int64_t> id = StoreEntry(m_db, absolute, facts, options, {}, error);
    if (!id || !tx.Commit(error))
        return std::nullopt;
    return Catalog(*id, error);
}

namespace {
// Changes the entry id in one transaction. taken: the message for a value another entry
// already has (empty: the database's own).
bool ChangeOne(sqlite3* db, const char* sql, int64_t id, const std::function<void(CStatement&)>& bind,
               const std::u16string& taken, std::u16string& error)
{
    CTransaction tx(db);
    if (!tx.Begun(error))
        return false;
    CStatement s(db, sql);
    bind(s);
    s.Bind(1, id);
    if (!Execute(s, db, error)) {
        if (!taken.empty() && sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE)
            error = taken;
        return false;
    }
    if (sqlite3_changes(db) == 0) {
        error = LibraryNoSuchEntry();
        return false;
    }
    return tx.Commit(error);
}
}  // namespace

bool CCatalogLibrary::Remove(int64_t id, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    if (RefuseChange(error))
        return false;
    return ChangeOne(
        m_db, "DELETE FROM catalog WHERE id = ?1", id, [](CStatement&) {}, {}, error);
}

bool CCatalogLibrary::SetLabel(int64_t id, std::u16string_view label, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    if (RefuseChange(error))
        return false;
    if (label.empty()) {
        error = LibraryEmptyLabel();
        return false;
    }
    return ChangeOne(
        m_db, "UPDATE catalog SET label = ?2 WHERE id = ?1", id, [&](CStatement& s) { s.BindText(2, label); },
        LibraryLabelTaken(label), error);
}

bool CCatalogLibrary::SetNote(int64_t id, std::u16string_view note, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    if (RefuseChange(error))
        return false;
    return ChangeOne(
        m_db, "UPDATE catalog SET note = ?2 WHERE id = ?1", id, [&](CStatement& s) { s.BindText(2, note); }, {}, error);
}

bool CCatalogLibrary::AddWatchFolder(const std::string& folder, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    if (RefuseChange(error))
        return false;
    const std::string absolute = Absolute(folder);
    struct stat st;
    if (::stat(absolute.c_str(), &st) != 0) {
        error = LibraryFileError(errno, absolute);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = LibraryNotAFolder(absolute);
        return false;
    }
    // Its file system now, to know it again: a folder watched before this was noted learns it
    // here too, but one already known keeps the one it was watched on.
    struct stat parent;
    const bool mountPoint = ::stat(ParentFolder(absolute).c_str(), &parent) == 0 && parent.st_dev != st.st_dev;
    {
        CTransaction tx(m_db);
        CStatement s(m_db,
                     "INSERT INTO watch_folder (path, device, mount_point) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (path) DO UPDATE SET device = ?2, mount_point = ?3 WHERE device IS NULL");
        s.Bind(1, absolute).Bind(2, int64_t(st.st_dev)).Bind(3, mountPoint ? 1 : 0);
        if (!tx.Begun(error) || !Execute(s, m_db, error) || !tx.Commit(error))
            return false;
    }
    return Refresh(error).has_value();
}

bool CCatalogLibrary::RemoveWatchFolder(const std::string& folder, std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    if (RefuseChange(error))
        return false;
    const std::string absolute = Absolute(folder);
    CTransaction tx(m_db);
    CStatement s(m_db, "DELETE FROM watch_folder WHERE path = ?");
    if (!tx.Begun(error) || !Execute(s.Bind(1, absolute), m_db, error))
        return false;
    if (sqlite3_changes(m_db) == 0) {
        error = LibraryNotWatched(absolute);
        return false;
    }
    CStatement drop(m_db, "DELETE FROM catalog WHERE watch_folder = ?");
    return Execute(drop.Bind(1, absolute), m_db, error) && tx.Commit(error);
}

std::vector<std::string> CCatalogLibrary::WatchFolders(std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    std::vector<std::string> list;
    CStatement s(m_db, "SELECT path FROM watch_folder ORDER BY path");
    while (s.Step() == SQLITE_ROW)
        list.push_back(s.Bytes(0));
    if (!s.Ok())
        error = DbError(m_db);
    return list;
}

namespace {

// A watched folder as the list holds it and as it is now.
struct CWatchedFolder {
    std::string m_strPath;
    std::optional<int64_t> m_device;  // its file system when watched; none: not known yet
    bool m_bMountPoint = false;       // it was a mount point then
    bool m_bListed = false;           // now: it is a folder and could be listed
    int64_t m_deviceNow = 0;
    bool m_bMountPointNow = false;
    std::set<std::string> m_names;  // everything it lists now, but "." and ".."
    int m_held = 0;                 // entries of the list that came from it
    int m_present = 0;              // of those, the ones whose file is there now
};

bool ReadWatchedFolders(sqlite3* db, std::map<std::string, CWatchedFolder>& folders, std::u16string& error)
{
    folders.clear();
    CStatement s(db, "SELECT path, device, mount_point FROM watch_folder");
    while (s.Step() == SQLITE_ROW) {
        CWatchedFolder& folder = folders[s.Bytes(0)];
        folder.m_strPath = s.Bytes(0);
        if (!s.IsNull(1))
            folder.m_device = s.Int(1);
        folder.m_bMountPoint = s.Int(2) != 0;
    }
    if (s.Ok())
        return true;
    error = DbError(db);
    return false;
}

// stat(2), or the test's stand-in for it.
using StatFunction = CLibraryTestOptions::StatFunction;

int StatPath(const StatFunction& statFunction, const std::string& path, struct stat& st)
{
    return statFunction ? statFunction(path, st) : ::stat(path.c_str(), &st);
}

// Lists the folder and notes its file system, and whether it is a mount point, now.
void LookAt(CWatchedFolder& folder, const StatFunction& statFunction)
{
    struct stat st, parent;
    if (StatPath(statFunction, folder.m_strPath, st) != 0 || !S_ISDIR(st.st_mode))
        return;
    folder.m_deviceNow = int64_t(st.st_dev);
    folder.m_bMountPointNow =
        StatPath(statFunction, ParentFolder(folder.m_strPath), parent) == 0 && parent.st_dev != st.st_dev;
    DIR* dir = ::opendir(folder.m_strPath.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            folder.m_names.insert(e->d_name);
    }
    ::closedir(dir);
    folder.m_bListed = true;
}

// An unplugged disk: the folder is not there, is on another file system than it was watched
// on, is a mount point with nothing mounted, or is empty where it held catalogs. A file it
// does not list then says nothing about whether the catalog is still on the disk.
bool IsAway(const CWatchedFolder& folder)
{
    return !folder.m_bListed || (folder.m_device && *folder.m_device != folder.m_deviceNow) ||
           (folder.m_bMountPoint && !folder.m_bMountPointNow) || (folder.m_names.empty() && folder.m_held > 0);
}

// The name of path inside folder; empty when it is not directly inside.
std::string NameIn(const std::string& folder, const std::string& path)
{
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return {};
    const std::string name = path.substr(folder.size() + 1);
    return name.find('/') == std::string::npos ? name : std::string();
}

// What a look found of one entry's file, against the row it was compared with.
struct CEntryLook {
    enum class EFound { asListed, changed, gone, missing };
    CLibraryCatalog m_row;
    EFound m_found = EFound::asListed;
    CFileFacts m_facts;                       // changed: what the file holds now
    std::optional<CFileIdentity> m_identity;  // the file as stated, when it is a regular file
};

// A *.qdx of a watched folder that the list did not hold, read.
struct CNewCatalog {
    std::string m_strPath;
    std::string m_strFolder;
    CFileFacts m_facts;
};

// Everything a refresh learns from the file system, gathered before the write lock is
// taken: a slow or unplugged disk then keeps no other program from writing the list.
struct CLook {
    std::map<std::string, CWatchedFolder> m_folders;
    std::vector<CEntryLook> m_entries;
    std::vector<CNewCatalog> m_new;  // by folder, then by name
    std::vector<std::u16string> m_notes;
};

// Compares one entry with its file. A file of the size and time listed was read then: a look
// at its state is enough (one call, not an open and a read, per catalog before each search).
CEntryLook LookAtEntry(CLibraryCatalog row, CWatchedFolder* folder, const StatFunction& statFunction)
{
    CEntryLook look;
    look.m_row = std::move(row);
    const CLibraryCatalog& entry = look.m_row;
    struct stat st;
    if (StatPath(statFunction, entry.m_strPath, st) == 0 && S_ISREG(st.st_mode)) {
        look.m_identity = FileIdentityOf(st);
        if (!entry.m_bMissing && st.st_size == entry.m_fileSize && ModificationNs(st) == entry.m_fileTimeNs) {
            if (folder)
                ++folder->m_present;
            return look;
        }
        std::u16string readError;
        if (ReadFacts(entry.m_strPath, look.m_facts, readError)) {
            if (folder)
                ++folder->m_present;
            if (entry.m_bMissing || look.m_facts.size != entry.m_fileSize || look.m_facts.timeNs != entry.m_fileTimeNs)
                look.m_found = CEntryLook::EFound::changed;
            return look;
        }
    }
    // A watched entry goes with its file: when its folder, there on its own disk, lists
    // other files but not this one. A file still listed (unreadable, damaged, no longer a
    // regular file) or on a disk that is away keeps its entry, marked.
    const std::string name = folder ? NameIn(folder->m_strPath, entry.m_strPath) : std::string();
    const bool gone = folder && !IsAway(*folder) && !name.empty() && !folder->m_names.count(name);
    look.m_found = gone ? CEntryLook::EFound::gone : CEntryLook::EFound::missing;
    return look;
}

// Reads the *.qdx a watched folder lists that the list does not hold. One that is not a
// regular file is named in the notes and left out, never opened for reading.
void LookForNewCatalogs(const CWatchedFolder& folder, const std::set<std::string>& known, CLook& look)
{
    for (const std::string& name : folder.m_names) {  // in name order
        const std::string path = folder.m_strPath + "/" + name;
        if (!IsCatalogName(name.c_str()) || known.count(path))
            continue;
        CNewCatalog found{path, folder.m_strPath, {}};
        std::u16string readError;
        int openError = 0;
        if (!ReadFacts(path, found.m_facts, readError, &openError)) {
            // Not a catalog (or unreadable): left out until it is one.
            if (openError == ERROR_NOT_REGULAR_FILE || openError == EISDIR)
                look.m_notes.push_back(readError);
            continue;
        }
        look.m_new.push_back(std::move(found));
    }
}

// Looks at every entry's file and every watched folder, as the list read just now has them.
// No transaction is open meanwhile, so no lock is held.
bool Gather(sqlite3* db, const StatFunction& statFunction, CLook& look, std::u16string& error)
{
    // The entries and the folders as of one commit (a read, which keeps no writer waiting),
    // ended before the first look at a file.
    std::vector<CLibraryCatalog> entries;
    if (!Exec(db, "BEGIN", error))
        return false;
    const bool read = ReadCatalogs(db, entries, error) && ReadWatchedFolders(db, look.m_folders, error);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);  // it wrote nothing: this only ends it
    if (!read)
        return false;
    std::set<std::string> known;
    for (const CLibraryCatalog& entry : entries) {
        known.insert(entry.m_strPath);
        if (const auto from = look.m_folders.find(entry.m_strWatchFolder); from != look.m_folders.end())
            ++from->second.m_held;
    }
    for (auto& [path, folder] : look.m_folders)
        LookAt(folder, statFunction);
    look.m_entries.reserve(entries.size());
    for (CLibraryCatalog& entry : entries) {
        const auto from = look.m_folders.find(entry.m_strWatchFolder);
        CWatchedFolder* folder =
            entry.m_strWatchFolder.empty() || from == look.m_folders.end() ? nullptr : &from->second;
        look.m_entries.push_back(LookAtEntry(std::move(entry), folder, statFunction));
    }
    for (const auto& [path, folder] : look.m_folders)
        LookForNewCatalogs(folder, known, look);
    return true;
}

// The row still says what the look compared the file with: another program has not added,
// re-read, marked or moved it meanwhile (a note or a label does not matter to the file).
bool SameFileAsLooked(const CLibraryCatalog& now, const CLibraryCatalog& looked)
{
    return now.m_strPath == looked.m_strPath && now.m_strWatchFolder == looked.m_strWatchFolder &&
           now.m_bMissing == looked.m_bMissing && now.m_fileSize == looked.m_fileSize &&
           now.m_fileTimeNs == looked.m_fileTimeNs;
}

// Brings one entry in line with what the look found. changed: set when a mark changed that
// the outcome's counts do not show.
bool ApplyEntry(sqlite3* db, const CEntryLook& look, CLibraryRefresh& outcome, bool& changed, std::u16string& error)
{
    switch (look.m_found) {
    case CEntryLook::EFound::asListed:
        return true;
    case CEntryLook::EFound::changed: {
        CStatement s(db,
                     "UPDATE catalog SET folders = ?2, files = ?3, file_size = ?4, file_time_ns = ?5, "
                     "missing = 0 WHERE id = ?1");
        const CFileFacts& facts = look.m_facts;
        s.Bind(1, look.m_row.m_id).Bind(2, facts.folders).Bind(3, facts.files).Bind(4, facts.size);
        s.Bind(5, facts.timeNs);
        ++outcome.m_updated;
        return Execute(s, db, error) && StoreVolume(db, look.m_row.m_id, facts, error);
    }
    case CEntryLook::EFound::gone: {
        CStatement s(db, "DELETE FROM catalog WHERE id = ?");
        ++outcome.m_removed;
        return Execute(s.Bind(1, look.m_row.m_id), db, error);
    }
    case CEntryLook::EFound::missing:
        break;
    }
    ++outcome.m_missing;
    if (look.m_row.m_bMissing)
        return true;
    changed = true;
    CStatement s(db, "UPDATE catalog SET missing = 1 WHERE id = ?");
    return Execute(s.Bind(1, look.m_row.m_id), db, error);
}

// A folder all of whose catalogs are there is on their disk: its file system is noted anew
// when it is not the one noted (one watched before this was noted, or a disk that came back
// under another device number), so that later looks know it.
bool FileSystemToLearn(const CWatchedFolder& folder)
{
    return folder.m_bListed && folder.m_held != 0 && folder.m_present == folder.m_held &&
           (folder.m_device != folder.m_deviceNow || folder.m_bMountPoint != folder.m_bMountPointNow);
}

bool LearnFileSystem(sqlite3* db, const CWatchedFolder& folder, bool& changed, std::u16string& error)
{
    if (!FileSystemToLearn(folder))
        return true;
    changed = true;
    CStatement s(db, "UPDATE watch_folder SET device = ?2, mount_point = ?3 WHERE path = ?1");
    s.Bind(1, folder.m_strPath).Bind(2, folder.m_deviceNow).Bind(3, folder.m_bMountPointNow ? 1 : 0);
    return Execute(s, db, error);
}

// Adds a catalog found in a watched folder. A watched file never takes over another entry by
// its label: it gets one of its own.
bool AddNewCatalog(sqlite3* db, const CNewCatalog& found, std::u16string& error)
{
    const std::u16string base = CCatalogLibrary::DefaultLabel(found.m_strPath);
    CLibraryAddOptions options;
    options.label = base;
    for (int n = 2;; ++n) {
        std::optional<CLibraryCatalog> other;
        if (!SelectOne(
                db, "label = ?", [&](CStatement& s) { s.BindText(1, *options.label); }, other, error))
            return false;
        if (!other)
            break;
        options.label = base + u" (" + Utf8ToUtf16(std::to_string(n)) + u")";
    }
    return StoreEntry(db, found.m_strPath, found.m_facts, options, found.m_strFolder, error).has_value();
}

// Applies the look inside the write transaction, to the list as it is now. What another
// program changed since the look was gathered is its newer word and is left as it is: an
// entry whose row no longer says what the file was compared with, a folder no longer watched
// or noted otherwise, a catalog it added meanwhile. The next look sees them afresh.
bool Apply(sqlite3* db, const CLook& look, CLibraryRefresh& outcome, bool& changed, std::u16string& error)
{
    std::vector<CLibraryCatalog> rows;
    std::map<std::string, CWatchedFolder> watched;
    if (!ReadCatalogs(db, rows, error) || !ReadWatchedFolders(db, watched, error))
        return false;
    std::map<int64_t, const CLibraryCatalog*> byId;
    std::set<std::string> known;
    for (const CLibraryCatalog& row : rows) {
        byId[row.m_id] = &row;
        known.insert(row.m_strPath);
    }
    for (const CEntryLook& entry : look.m_entries) {
        const auto now = byId.find(entry.m_row.m_id);
        if (now == byId.end() || !SameFileAsLooked(*now->second, entry.m_row))
            continue;
        if (!ApplyEntry(db, entry, outcome, changed, error))
            return false;
    }
    const auto stillWatched = [&](const CWatchedFolder& folder) {
        const auto now = watched.find(folder.m_strPath);
        return now != watched.end() && now->second.m_device == folder.m_device &&
               now->second.m_bMountPoint == folder.m_bMountPoint;
    };
    for (const auto& [path, folder] : look.m_folders) {
        if (stillWatched(folder) && !LearnFileSystem(db, folder, changed, error))
            return false;
    }
    for (const CNewCatalog& found : look.m_new) {
        if (known.count(found.m_strPath) || !watched.count(found.m_strFolder))
            continue;
        if (!AddNewCatalog(db, found, error))
            return false;
        known.insert(found.m_strPath);
        ++outcome.m_added;
    }
    return true;
}

// The look found the list as the files are: nothing to write, so no write lock is taken (a
// look before each search then keeps no other program waiting). Sets the outcome's count of
// entries that stay missing.
bool NothingToWrite(const CLook& look, CLibraryRefresh& outcome)
{
    int missing = 0;
    for (const CEntryLook& entry : look.m_entries) {
        const bool missingNow = entry.m_found == CEntryLook::EFound::missing;
        if (entry.m_found == CEntryLook::EFound::changed || entry.m_found == CEntryLook::EFound::gone ||
            (missingNow && !entry.m_row.m_bMissing))
            return false;
        missing += missingNow ? 1 : 0;
    }
    for (const auto& [path, folder] : look.m_folders) {
        if (FileSystemToLearn(folder))
            return false;
    }
    if (!look.m_new.empty())
        return false;
    outcome.m_missing = missing;
    return true;
}

// Begins the refresh's write transaction as lock says. False when it could not: with
// RefreshLock::tryOnly and the list busy or read-only, outcome says skipped (with its note)
// and error stays empty; else error says why.
bool BeginRefresh(sqlite3* db, CCatalogLibrary::RefreshLock lock, std::optional<CTransaction>& tx,
                  CLibraryRefresh& outcome, std::u16string& error)
{
    const bool tryOnly = lock == CCatalogLibrary::RefreshLock::tryOnly;
    if (tryOnly)
        sqlite3_busy_timeout(db, TRY_LOCK_MS);
    tx.emplace(db);
    if (tryOnly)
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    if (tx->Begun())
        return true;
    const int code = sqlite3_errcode(db);
    if (tryOnly && (code == SQLITE_BUSY || code == SQLITE_READONLY)) {
        outcome.m_bSkipped = true;
        outcome.m_notes.push_back(code == SQLITE_BUSY ? LibraryRefreshSkippedBusy() : LibraryRefreshSkippedReadOnly());
        return false;
    }
    error = DbError(db);
    return false;
}

// What the look found of each entry's file, for a search that follows (NoteLookedFiles).
void NoteIdentities(const CLook& look, CLibraryRefresh& outcome)
{
    outcome.m_looked.reserve(look.m_entries.size());
    for (const CEntryLook& entry : look.m_entries) {
        if (entry.m_identity)
            outcome.m_looked.push_back({entry.m_row.m_id, entry.m_row.m_strPath, *entry.m_identity});
    }
    std::sort(outcome.m_looked.begin(), outcome.m_looked.end(),
              [](const auto& a, const auto& b) { return a.m_id < b.m_id; });
}

}  // namespace

void NoteLookedFiles(const CLibraryRefresh& refresh, std::vector<CLibraryCatalog>& catalogs)
{
    for (CLibraryCatalog& catalog : catalogs) {
        const auto at = std::lower_bound(refresh.m_looked.begin(), refresh.m_looked.end(), catalog.m_id,
                                         [](const CLibraryRefresh::CLookedFile& f, int64_t id) { return f.m_id < id; });
        if (at != refresh.m_looked.end() && at->m_id == catalog.m_id && at->m_strPath == catalog.m_strPath)
            catalog.m_looked = at->m_identity;
    }
}

void CCatalogLibrary::SetTestOptions(CLibraryTestOptions options) { m_testOptions = std::move(options); }

std::optional<CLibraryRefresh> CCatalogLibrary::Refresh(std::u16string& error, RefreshLock lock)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    CLibraryRefresh outcome;
    if (m_readOnly != 0) {
        if (lock == RefreshLock::wait) {
            RefuseChange(error);
            return std::nullopt;
        }
        outcome.m_bSkipped = true;
        outcome.m_notes.push_back(m_readOnly == SQLITE_FULL ? LibraryRefreshSkippedFull()
                                                            : LibraryRefreshSkippedReadOnly());
        return outcome;
    }
    std::optional<CTransaction> tx;
    if (lock == RefreshLock::tryOnly) {
        // A list that may not be written now is not looked at: the lock is tried first (and
        // let go at once, for the look is made without it).
        if (!BeginRefresh(m_db, lock, tx, outcome, error))
            return error.empty() ? std::optional(outcome) : std::nullopt;
        tx.reset();
    }
    CLook look;
    if (!Gather(m_db, m_testOptions.m_stat, look, error))
        return std::nullopt;
    NoteIdentities(look, outcome);
    if (NothingToWrite(look, outcome)) {
        outcome.m_notes = std::move(look.m_notes);
        auto& list = outcome.m_list.emplace();
        list.reserve(look.m_entries.size());
        for (CEntryLook& entry : look.m_entries) {
            list.push_back(std::move(entry.m_row));
            list.back().m_looked = entry.m_identity;
        }
        return outcome;
    }
    // One transaction for what the look found, so a second process refreshing at once waits
    // and then finds the list already in order.
    if (!BeginRefresh(m_db, lock, tx, outcome, error))
        return error.empty() ? std::optional(outcome) : std::nullopt;
    outcome.m_notes = std::move(look.m_notes);
    bool changed = false;  // a mark set, which the counts below do not show
    if (!Apply(m_db, look, outcome, changed, error))
        return std::nullopt;
    // A look that found everything as it was leaves the revision too (the transaction is
    // rolled back, having written nothing): windows that show the list need not read it again.
    if (!changed && outcome.m_removed == 0 && outcome.m_updated == 0 && outcome.m_added == 0)
        return outcome;
    if (!tx->Commit(error))
        return std::nullopt;
    return outcome;
}

int64_t CCatalogLibrary::Revision(std::u16string& error)
{
    error.clear();  // a caller may pass a variable that holds an earlier message
    CStatement s(m_db, "SELECT value FROM meta WHERE key = 'revision'");
    if (s.Step() == SQLITE_ROW)
        return s.Int(0);
    error = DbError(m_db);
    return 0;
}
