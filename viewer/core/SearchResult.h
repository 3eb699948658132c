#pragma once
// One search hit, and the target of a jump (HINT_JUMP_TO).
//
// Non-owning: m_pFolder and m_pItem point into the document's tree and are valid until the
// document's contents are reset (the next load or DeleteContents). Copying copies the path
// and the two pointers; destroying a record never touches the tree.

#include "Object.h"

#include <string>

class CFileInfo;
class CFolderInfo;

class CSearchResult : public CObject {
public:
    CSearchResult() = default;
    CSearchResult(std::u16string path, CFolderInfo* folder, CFileInfo* item)
        : m_strPath(std::move(path)), m_pFolder(folder), m_pItem(item)
    {
    }

    // Folder hit: GetFullPath of the folder + "\". File hit: GetFullPath of its folder +
    // "\" + the file's name. For a jump target: the typed text (not used for the jump).
    std::u16string m_strPath;
    // The folder that is the hit, or that holds the file hit; the folder to select.
    CFolderInfo* m_pFolder = nullptr;
    // The record that is the hit: the same folder for a folder hit, the file for a file
    // hit; for a jump target the file to select, or null when the path names a folder.
    CFileInfo* m_pItem = nullptr;
};

// The object of HINT_FOLDER_SELECTED: the newly selected folder (non-owning).
class CFolderSelectedHint : public CObject {
public:
    explicit CFolderSelectedHint(CFolderInfo* folder) : m_pFolder(folder) {}
    CFolderInfo* m_pFolder;
};
