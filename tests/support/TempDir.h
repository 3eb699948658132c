#pragma once
// A folder made for one test and removed with everything in it afterwards.

#include <string>
#include <string_view>
#include <vector>

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

// Whole-file helpers for tests.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

// The names in a folder, without "." and "..", sorted.
std::vector<std::string> SortedEntries(const std::string& dir);

// A small file system of its own (tmpfs of the given size) mounted on a new folder, for
// tests of a full disk; unmounted when the object goes. Mounted() is false where this
// process may not mount (not root): such a test skips.
class CSmallDisk {
public:
    CSmallDisk(const std::string& path, const char* size);
    ~CSmallDisk();
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;
    bool Mounted() const { return m_bMounted; }

private:
    std::string m_strPath;
    bool m_bMounted = false;
};
