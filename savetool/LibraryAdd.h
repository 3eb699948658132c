#pragma once
// After a save that wrote its catalog: the catalog goes into the user's catalog library
// (library/CatalogLibrary.h) with the folder that was saved and the time of the save. The
// library keeps the label and the note of an earlier entry of the same path or label, so
// cataloging a disk again replaces its catalog and keeps what the user wrote about it.
//
// The library's name index is not touched here: it notices a new or changed catalog by
// itself and rebuilds that catalog's part at its next update or search.

#include <cstdint>
#include <optional>
#include <string>

// Whether and how a written catalog goes into the library (/library, /label, the dialog's
// check box).
struct CLibraryChoice {
    bool m_bAdd = false;
    std::optional<std::u16string> m_label;
};

struct CLibraryAddRequest {
    std::string m_strCatalog;               // the catalog that was written (bytes)
    std::string m_strTarget;                // the folder as the save took it (bytes)
    std::optional<std::u16string> m_label;  // none: the library's default or the kept label
    int64_t m_savedTime = 0;                // seconds since 1970 UTC
    std::string m_strLibraryFolder;         // empty: CCatalogLibrary::DefaultFolder()
};

struct CLibraryAddResult {
    bool m_bAdded = false;
    std::u16string m_strLabel;  // the entry's label as stored, when added
    std::string m_strMessage;   // why it was not added (UTF-8), when not
};

// Opens the library and adds the catalog; one transaction, so a failure leaves the list as
// it was. Never touches the catalog file.
CLibraryAddResult AddSavedCatalogToLibrary(const CLibraryAddRequest& request);

// The folder the save took, made absolute against the current folder, without "." and ".."
// steps or a trailing "/", as the library records it.
std::string AbsoluteTargetFolder(const std::string& target);
