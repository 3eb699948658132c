#pragma once
// Resolving a typed path against a loaded tree (JumpToPath steps 2-4).

#include <string>
#include <string_view>

class CFolderInfo;
class CJumpTarget;
class CSearchResult;

// Splits path at backslashes only (a forward slash is part of a name), skips empty
// components, and walks down from root: each component names a subfolder (first match in
// list order, compared with EqualsNoCase), else - only in last place - a file of the folder
// reached. A path of backslashes only, or an empty one, names the top folder.
// On success fills target (m_pFolder, m_pItem) and returns true; otherwise returns false
// and leaves target unchanged. Pointers refer into root's tree.
bool ResolvePath(CFolderInfo& root, std::u16string_view path, CSearchResult& target);
// The same, and a jump target also keeps path as it was typed (m_strPath).
bool ResolvePath(CFolderInfo& root, std::u16string_view path, CJumpTarget& target);

// The path bar's text in the form ResolvePath takes and the viewer shows: every "/" becomes
// a backslash. No saved name holds a "/" (neither Linux nor Windows allows one), so a path
// typed the Linux way, or pasted with a trailing separator, names the same place.
std::u16string PathFromPathBar(std::u16string_view typed);
