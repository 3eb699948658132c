/*
 * Finds the live counterpart of a catalog entry and opens a path with the desktop. RealPathOnDisk
 * joins the folder found for the catalog with the entry's path and checks that something is there.
 */
#include "OpenOnDisk.h"

#include "CommandIds.h"
#include "DiskVerify.h"
#include "NativePath.h"
#include "ViewerPrompts.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>

std::optional<std::string> RealPathOnDisk(const std::string& catalogPath, std::u16string_view entryPath)
{
    const std::optional<std::string> folder = FindSavedFolder(catalogPath);
    if (!folder)
        return std::nullopt;
    std::string path = LivePath(*folder, entryPath);
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as present even when its target
    // is gone.
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return path;
}

void OpenOnDisk(const std::string& path, IViewerPrompts& prompts, QWidget* owner)
{
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!QDesktopServices::openUrl(url))
        prompts.MessageBox(owner, QString::fromStdU16String(std::u16string(APP_TITLE)),
                           QStringLiteral("開けませんでした: %1").arg(DisplayPath(path)),
                           IViewerPrompts::Icon::ICON_EXCLAMATION);
}
