#pragma once
// A path typed the way the disk knows it: a catalog of /usr/share takes /usr/share/doc as
// its \doc, when the library lists the folder the catalog was saved from.

#include <optional>
#include <string>
#include <string_view>

// The folder the catalog at catalogPath was saved from, as the library in libraryFolder
// lists it (bytes); empty when that library does not exist, does not list the catalog or
// does not know its folder. Never creates a library.
std::string LibrarySavedFolder(const std::string& catalogPath, const std::string& libraryFolder);

// typed (the path bar's text) as a path inside the catalog, when it is an absolute path in
// savedFolder: "/usr/share/doc" in "/usr/share" is "\doc", "/usr/share" itself "\". None
// when savedFolder is empty or typed lies outside it.
std::optional<std::u16string> PathInsideSavedFolder(std::u16string_view typed, const std::string& savedFolder);
