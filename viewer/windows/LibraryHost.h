#pragma once
// What the library window asks of the object that owns it (the application): open a
// catalog in the main window and show a hit there. The window knows its owner only
// through this, so the two do not include each other.

#include <string>

class ILibraryHost {
public:
    virtual ~ILibraryHost() = default;
    // Opens the catalog at path (bytes) through the document's normal load and, once the
    // load has finished, jumps to hitPath (as the search shows it: "\\Docs\\a.txt"). When
    // that catalog is the one loaded, jumps at once.
    virtual void OpenLibraryHit(const std::string& catalogPath, const std::u16string& hitPath) = 0;
    // Shows the duplicates window over the catalogs selected in the library window (the
    // library window's 重複ファイル... button). An owner without that window does nothing.
    virtual void ShowDuplicatesOfSelection() {}
};
