/*
 * Decides whether a folder can be saved by examining and then opening it, and words the reason
 * when it cannot.
 */
#include "TargetCheck.h"

#include "SystemErrorText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string UnreadableTargetText(const std::string& path, int error)
{
    return "保存対象のフォルダを読み取れません: " + path + " (" + SystemErrorText(error) + ")";
}

std::string CheckTargetFolder(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // Copied at once, since later calls may overwrite errno.
        const int error = errno;
        switch (error) {
        case ENOENT:
            return "保存対象のフォルダが見つかりません: " + path;
        case ELOOP:
            return "保存対象のシンボリックリンクが循環しています: " + path;
        default:
            return UnreadableTargetText(path, error);
        }
    }
    if (!S_ISDIR(st.st_mode))
        return "保存対象としてフォルダを設定してください";
    // stat succeeds without read permission on the folder, so only opening it shows that.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return UnreadableTargetText(path, errno);
    ::close(fd);
    return {};
}
