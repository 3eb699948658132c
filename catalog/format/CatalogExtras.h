#pragma once
// What a catalog may hold besides its tree, in memory: the facts of the volume it was saved
// from and the content hashes of its files. On disk they follow the tree in an extension
// block (ExtensionBlock.h) that readers of the tree alone never look at.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The facts of the file system a save's target lay on, and of the save itself, as named
// text fields (UTF-8): what the system showed, nothing guessed. A field the system did not
// show is absent. Keys (VOLUME_*) are stored as they are, so a later version may add keys
// that this one keeps without knowing them.
struct CVolumeFacts {
    std::vector<std::pair<std::string, std::string>> m_fields;  // in the order they were recorded

    // The value of key; nothing when it is absent.
    std::optional<std::string_view> Get(std::string_view key) const
    {
        for (const auto& [k, v] : m_fields)
            if (k == key)
                return std::string_view(v);
        return std::nullopt;
    }
    void Set(std::string key, std::string value)
    {
        for (auto& [k, v] : m_fields)
            if (k == key) {
                v = std::move(value);
                return;
            }
        m_fields.emplace_back(std::move(key), std::move(value));
    }
};

inline constexpr std::string_view VOLUME_UUID = "uuid";          // the file system's UUID
inline constexpr std::string_view VOLUME_LABEL = "label";        // its label
inline constexpr std::string_view VOLUME_TYPE = "type";          // ext4, vfat, tmpfs, nfs4 ...
inline constexpr std::string_view VOLUME_SOURCE = "source";      // the mount source (/dev/sdb1, server:/x)
inline constexpr std::string_view VOLUME_MODEL = "model";        // the device's model
inline constexpr std::string_view VOLUME_SERIAL = "serial";      // the device's serial number
inline constexpr std::string_view VOLUME_MOUNT = "mount";        // the mount point at the save
inline constexpr std::string_view VOLUME_PATH = "path";          // the target inside the file system
inline constexpr std::string_view VOLUME_TARGET = "target";      // the target as saved (absolute)
inline constexpr std::string_view VOLUME_CAPACITY = "capacity";  // bytes, decimal
inline constexpr std::string_view VOLUME_FREE = "free";          // bytes free at the save, decimal
inline constexpr std::string_view VOLUME_HOST = "host";          // the host name
inline constexpr std::string_view VOLUME_STARTED = "started";    // the save's start, UTC, ISO 8601
inline constexpr std::string_view VOLUME_FINISHED = "finished";  // the save's end, UTC, ISO 8601
inline constexpr std::string_view VOLUME_PROGRAM = "program";    // "Brindlet 1.3" and so on
inline constexpr std::string_view VOLUME_OPTIONS = "options";    // the options of the save, as given

// What is known of one file's content, one value per file record in the catalog's order of
// file records (a folder's files come after everything below its subfolders; see
// docs/FORMAT.md).
enum class HashState : uint8_t {
    none = 0,        // not hashed: not a regular file, or hashing was not asked for
    hashed = 1,      // hashed: its hash is the next one of m_hashes
    unreadable = 2,  // a regular file that could not be read
    changed = 3,     // its size or write time changed while it was read: no hash
};

// The content hashes of a catalog's files: a state for every file record, and a hash for
// every hashed one, in the same order.
struct CContentHashes {
    enum Algorithm : uint8_t { XXH3_128 = 1 };
    using Hash = std::array<uint8_t, 16>;  // XXH3-128, its canonical (big-endian) bytes

    Algorithm m_algorithm = XXH3_128;
    std::vector<HashState> m_states;
    std::vector<Hash> m_hashes;
};

// Everything after the tree.
struct CCatalogExtras {
    std::optional<CVolumeFacts> m_facts;
    std::optional<CContentHashes> m_hashes;
};
