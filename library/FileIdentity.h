#pragma once
// A file as stat(2) finds it, enough to tell whether it is still the same file: the library's
// refresh notes it for each catalog file it looks at, and the name index compares it with the
// catalog file a part was built from.

#include <sys/stat.h>

#include <cstdint>

struct CFileIdentity {
    uint64_t m_size = 0;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    int64_t m_modifiedNs = 0;
    int64_t m_changedNs = 0;  // the inode's change time: any write or rename moves it
    bool operator==(const CFileIdentity&) const = default;
};

inline CFileIdentity FileIdentityOf(const struct stat& st)
{
    CFileIdentity id;
    id.m_size = uint64_t(st.st_size);
    id.m_device = uint64_t(st.st_dev);
    id.m_inode = uint64_t(st.st_ino);
    id.m_modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.m_changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}
