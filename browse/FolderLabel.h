#pragma once
// Folder labels with optional counts and sizes, shared by the folder tree view
// and the folder-list export, and digit grouping.

#include <cstdint>
#include <string>

class CFolderInfo;

// Which counts a folder label shows. The windows derive it from the check marks of the
// main menu's commands ID_COUNTS_WITHOUT_SUBFOLDERS and ID_COUNTS_WITH_SUBFOLDERS (tested
// in that order).
enum class CountDisplayMode {
    off,                // name only
    withSubfolders,     // files of the whole subtree and their bytes
    withoutSubfolders,  // files directly in the folder and their bytes
};

// CountDisplayMode::off: the folder's name (empty for the top folder). Otherwise
// name + " : " + files + " / " + megabytes + "." + tenth + "MB", for example
// "Photos : 1,234 / 5,678.9MB"; megabytes and tenth are truncated, never rounded.
std::u16string MakeFolderLabel(const CFolderInfo& folder, CountDisplayMode mode);

// Decimal digits with "," between groups of three counted from the right: 1,234,567.
std::u16string FormatWithCommas(uint64_t value);
