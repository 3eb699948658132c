#pragma once
// Command, control and resource numbers of the viewer's windows, and the string table's
// prompts (status-bar text before "\n", tool tip after it).

#include "ViewerIds.h"

#include <cstdint>
#include <string_view>

enum : uint32_t {
    // Framework commands.
    ID_FILE_OPEN = 57601,
    ID_FILE_MRU_FILE1 = 57616,  // .. ID_FILE_MRU_FILE1 + 3 for the four recent files
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    // The viewer's own commands.
    ID_FIND = 32772,
    ID_SEARCH_EXPORT_ALL = 32787,
    ID_SEARCH_JUMP = 32779,
    ID_JUMP = 32782,
    ID_LIST_EXPORT_CLIPBOARD = 32800,
    ID_MAIN_FILELIST_CLIPBOARD = 32813,
    ID_MAIN_FILELIST_ANSI = 32814,
    ID_MAIN_FILELIST_UTF16 = 32815,
    ID_TREE_FILELIST_CLIPBOARD = 32824,
    ID_TREE_FILELIST_ANSI = 32825,
    ID_TREE_FILELIST_UTF16 = 32826,
    ID_MAIN_FOLDERLIST_CLIPBOARD = 32838,
    ID_MAIN_FOLDERLIST_ANSI = 32839,
    ID_MAIN_FOLDERLIST_UTF16 = 32840,
    ID_COUNTS_WITH_SUBFOLDERS = 32844,
    ID_COUNTS_WITHOUT_SUBFOLDERS = 32845,
    ID_TREE_FOLDERLIST_CLIPBOARD = 32856,
    ID_TREE_FOLDERLIST_ANSI = 32857,
    ID_TREE_FOLDERLIST_UTF16 = 32858,
    ID_FILE_COMPARE = 32870,
    ID_LIBRARY = 32871,              // the library window
    ID_VIEW_SPACE_MAP = 32872,       // the space map dock, shown or hidden
    ID_FILE_VERIFY = 32873,          // the open catalog against its disk as it is now
    ID_OPEN_ON_DISK = 32874,         // the selected entry's real file or folder, opened by the desktop
    ID_OPEN_FOLDER_ON_DISK = 32875,  // the real folder that holds it
    ID_FILE_DUPLICATES = 32876,      // the duplicates window
    ID_FIND_COPIES = 32877,          // the copies of the current folder's files on the other catalogs
    // Controls.
    IDC_PATH_EDIT = 1013,
    IDC_PATH_JUMP = 1014,
};

inline constexpr int RECENT_FILE_COUNT = 4;

// The application title (string 57344): caption of message boxes without one of their own.
inline constexpr std::u16string_view APP_TITLE = u"Quorrin";

// Status-bar prompt and tool tip of a command (empty when it has none).
std::u16string_view CommandPrompt(uint32_t id);
