#pragma once
// One search hit, and the target of a jump (HINT_JUMP_TO).
//
// Non-owning: m_pFolder and m_pItem point into the document's tree and are valid until the
// document's contents are reset (the next load or DeleteContents). A hit holds no text: a
// search may keep millions of them, so its path is made only when it is shown, copied,
// exported or jumped to (Path). Copying copies the two pointers; destroying a record never
// touches the tree.

#include "Object.h"

#include <string>

class CFileInfo;
class CFolderInfo;

class CSearchResult : public CObject {
public:
    CSearchResult() = default;
    CSearchResult(CFolderInfo* folder, CFileInfo* item) : m_pFolder(folder), m_pItem(item) {}

    // Folder hit (m_pItem is the folder, or null): GetFullPath of the folder + "\". File
    // hit: GetFullPath of its folder + "\" + the file's name. Empty without a folder.
    std::u16string Path() const;
    // The same, appended to out (a caller that makes many paths reuses one buffer).
    void AppendPath(std::u16string& out) const;
    // True when the hit is the folder itself, not one of its files.
    bool IsFolderHit() const;

    // The folder that is the hit, or that holds the file hit; the folder to select.
    CFolderInfo* m_pFolder = nullptr;
    // The record that is the hit: the same folder for a folder hit, the file for a file
    // hit; for a jump target the file to select, or null when the path names a folder.
    CFileInfo* m_pItem = nullptr;
};

// The target of a jump to a typed path (ResolvePath, CQuorrinDoc::JumpToPath): the hit it
// names, and the text as it was typed (not used for the jump).
class CJumpTarget : public CSearchResult {
public:
    CJumpTarget() = default;
    explicit CJumpTarget(const CSearchResult& target) : CSearchResult(target) {}

    std::u16string m_strPath;
};

// The object of HINT_FOLDER_SELECTED: the newly selected folder (non-owning).
class CFolderSelectedHint : public CObject {
public:
    explicit CFolderSelectedHint(CFolderInfo* folder) : m_pFolder(folder) {}
    CFolderInfo* m_pFolder;
};
