#pragma once
// The catalog library: the list of catalogs a user keeps (one per disk, disc, backup set),
// each with a label, the folder that was saved, the date, the counts and a note. It lives in
// an SQLite database (library.sqlite) in the library folder; the catalogs themselves stay
// where they are and are only referred to by path.
//
// Every change is one SQLite transaction, so a process killed in the middle of one leaves the
// list as it was before it. The database is opened in WAL mode with a busy timeout, so the
// viewer and qdx can use the same library at once; a reader sees the list as of its read.
//
// A CCatalogLibrary belongs to one thread at a time (one SQLite connection). Every call that
// can fail returns false (or nothing) and puts a message for the user into error.
//
// A refresh looks at the files before it takes the write lock, so a slow or unplugged disk
// keeps no other program from changing the list meanwhile.

#include "FileIdentity.h"
#include "LibraryTestOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// One catalog of the library as the list holds it.
struct CLibraryCatalog {
    int64_t m_id = 0;              // stable for the life of the entry, also across a replace
    std::string m_strPath;         // the catalog file, absolute, as file-system bytes
    std::u16string m_strLabel;     // unique in the library; default: file name without ".qdx"
    std::string m_strSavedFolder;  // the folder that was saved (bytes); empty: not known
    int64_t m_savedTime = 0;       // when it was saved, seconds since 1970 UTC (default: file time)
    int64_t m_folderCount = 0;     // the catalog header's totals
    int64_t m_fileCount = 0;
    int64_t m_fileSize = 0;        // the catalog file's size and modification time (ns since
    int64_t m_fileTimeNs = 0;      // 1970) when the entry was last read from the file
    std::u16string m_strNote;      // free text, kept across a replace
    std::string m_strWatchFolder;  // the watched folder it was found in; empty: added by hand
    bool m_bMissing = false;       // the file was not there (or not readable) at the last look
    // The volume facts the catalog's extension block holds (UTF-8; empty, -1: not recorded,
    // or the entry was last read from its file before the library kept them).
    std::string m_strVolumeUuid;
    std::string m_strVolumeLabel;
    int64_t m_volumeCapacity = -1;  // bytes
    int64_t m_volumeFree = -1;      // bytes free at the save
    // The file as a refresh just before found it (NoteLookedFiles), for the name index's
    // check, so that a search does not look at every file again; none: looked at when needed.
    // Never stored in the list, and stale once the list is kept for long (a window's copy).
    std::optional<CFileIdentity> m_looked;
};

struct CLibraryAddOptions {
    std::optional<std::u16string> label;     // default: the file name without ".qdx"
    std::optional<std::string> savedFolder;  // default: kept from an earlier entry, else unknown
    std::optional<int64_t> savedTime;        // default: the file's modification time
};

// What Refresh found.
struct CLibraryRefresh {
    int m_added = 0;    // new *.qdx files in watched folders
    int m_removed = 0;  // watched entries whose file has gone
    int m_updated = 0;  // entries whose file changed (size or time): counts read again
    int m_missing = 0;  // entries whose file is not there now (kept, marked), also those of an
                        // unplugged disk
    // Nothing was looked at (RefreshLock::tryOnly only): the list may not be written now
    // (opened read-only, or another program is writing it); m_notes says why.
    bool m_bSkipped = false;
    // For the user, one line each: why the look was skipped, and every *.qdx of a watched
    // folder that was left out for not being a regular file (a FIFO, a device, a folder).
    std::vector<std::u16string> m_notes;
    // Every entry's file that was there as a regular file, as the look found it, by id.
    struct CLookedFile {
        int64_t m_id = 0;
        std::string m_strPath;
        CFileIdentity m_identity;
    };
    std::vector<CLookedFile> m_looked;
    // When the look found nothing to change: the list as it read it (in Catalogs' order),
    // each entry with m_looked, so that a search right after need not read it again.
    std::optional<std::vector<CLibraryCatalog>> m_list;
};

// Hands on to catalogs (read from the list after refresh) what refresh found of their files:
// each entry of the same id and path gets m_looked. For a search right after the refresh.
void NoteLookedFiles(const CLibraryRefresh& refresh, std::vector<CLibraryCatalog>& catalogs);

class CCatalogLibrary {
public:
    // The schema this code writes; an older database is migrated on Open, a newer one (or one
    // no version has, a negative one) refused.
    static constexpr int SCHEMA_VERSION = 3;

    // How Refresh waits for the write lock: as every change does (a long add in another
    // process), or hardly at all, for a look before reading that had better show the list as
    // last written than keep the user waiting.
    enum class RefreshLock { wait, tryOnly };

    // $XDG_DATA_HOME/quorrin, or ~/.local/share/quorrin when XDG_DATA_HOME is unset or not
    // absolute.
    static std::string DefaultFolder();
    // The label a catalog file gets when none is given: its file name without ".qdx".
    static std::u16string DefaultLabel(const std::string& path);
    // The database file inside a library folder.
    static std::string DatabasePath(const std::string& folder);

    // Opens the library in folder (created with its parents when missing) and migrates its
    // schema. Null with error set when the folder or the database cannot be used (not a
    // database, damaged, newer schema). Opening takes no write lock unless the schema is
    // migrated, so it does not wait for another program's change. A database whose file or
    // folder this process may not write is opened read-only: it can be read (Catalogs,
    // searches), every change is refused and Refresh is skipped. So is one on a full disk
    // where SQLite cannot make the -shm file that reading a WAL database needs.
    static std::unique_ptr<CCatalogLibrary> Open(const std::string& folder, std::u16string& error);
    ~CCatalogLibrary();
    CCatalogLibrary(const CCatalogLibrary&) = delete;
    CCatalogLibrary& operator=(const CCatalogLibrary&) = delete;

    const std::string& Folder() const { return m_strFolder; }
    // Opened read-only: this process may not write the database (or the disk is full).
    bool ReadOnly() const { return m_readOnly != 0; }

    // Every catalog, in the library's order: by label (code point order), then id. This is
    // the order the library search reports catalogs in.
    std::vector<CLibraryCatalog> Catalogs(std::u16string& error);
    std::optional<CLibraryCatalog> Catalog(int64_t id, std::u16string& error);
    std::optional<CLibraryCatalog> FindByLabel(std::u16string_view label, std::u16string& error);
    std::optional<CLibraryCatalog> FindByPath(const std::string& path, std::u16string& error);

    // Adds the catalog file at path (made absolute) after reading its header. The label is
    // options.label, else the one the file's entry already has, else the file name. An entry
    // of that label is replaced (a disk catalogued again): it keeps its id, its note and its
    // saved folder (unless options.savedFolder is given); another entry of the same file goes.
    // Returns the entry as stored.
    std::optional<CLibraryCatalog> Add(const std::string& path, const CLibraryAddOptions& options,
                                       std::u16string& error);
    // Takes the entry out of the list (the file stays). False when there is no such entry.
    bool Remove(int64_t id, std::u16string& error);
    // False when the label is empty or another entry has it.
    bool SetLabel(int64_t id, std::u16string_view label, std::u16string& error);
    bool SetNote(int64_t id, std::u16string_view note, std::u16string& error);

    // Watched folders: every *.qdx directly inside is an entry of the library, added and
    // removed as files come and go (on each Refresh). Adding one refreshes it at once. The
    // folder's file system is noted when it is watched, so an unplugged disk (the folder
    // gone, on another file system than before, a mount point with nothing mounted, or empty
    // where it held catalogs) leaves its entries missing, with their labels and notes, until
    // it is back.
    bool AddWatchFolder(const std::string& folder, std::u16string& error);
    // Stops watching and removes the entries that came from it.
    bool RemoveWatchFolder(const std::string& folder, std::u16string& error);
    std::vector<std::string> WatchFolders(std::u16string& error);

    // Looks at every entry's file and every watched folder: marks missing files, reads the
    // header of changed files again, adds and removes the *.qdx of watched folders. Changes
    // nothing, the revision neither, when everything is as the list says. A watched entry is
    // removed only when its folder is there, on its file system, and lists other files but
    // not this one. With RefreshLock::tryOnly, a list that may not be written now is not
    // looked at: the outcome says m_bSkipped, with a note, and error stays empty (so too when
    // another program took the lock while the files were looked at).
    // The files are looked at without the write lock; an entry another program changed
    // meanwhile (added again, read again, marked, moved) keeps that change, and a catalog it
    // added meanwhile is not added twice: the next look sees them afresh.
    std::optional<CLibraryRefresh> Refresh(std::u16string& error, RefreshLock lock = RefreshLock::wait);

    // A number that changes whenever any process commits a change to the list (for a view
    // that wants to reload, and for the index to notice).
    int64_t Revision(std::u16string& error);

    // LibraryTestOptions.h.
    void SetTestOptions(CLibraryTestOptions options);

private:
    CCatalogLibrary(std::string folder, sqlite3* db, int readOnly);
    // True with error set when the library was opened read-only.
    bool RefuseChange(std::u16string& error) const;

    std::string m_strFolder;
    sqlite3* m_db = nullptr;
    int m_readOnly = 0;  // why it was opened read-only (SQLITE_READONLY, SQLITE_FULL), else 0
    CLibraryTestOptions m_testOptions;
};
