#pragma once
// 開く and フォルダを開く of the file list's and the tree's context menus: an entry of the open
// catalog as the real file or folder on its disk, when that disk is connected (found by the
// catalog's volume facts, as ディスクと照合 finds it), opened by the desktop's own program
// for it (QDesktopServices::openUrl). A name the save had to change (a line break) has no
// real file to open. User-interface thread only.

#include <optional>
#include <string>
#include <string_view>

class IViewerPrompts;
class QWidget;

// The real path of the entry at entryPath in the catalog at catalogPath ("\\Docs\\a.txt";
// empty for the top folder); nothing when its disk is not connected or the entry is not
// there now.
std::optional<std::string> RealPathOnDisk(const std::string& catalogPath, std::u16string_view entryPath);

// Opens path through the desktop; a message when the desktop cannot.
void OpenOnDisk(const std::string& path, IViewerPrompts& prompts, QWidget* owner);
