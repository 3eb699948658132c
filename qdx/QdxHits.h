#pragma once
// The streamed commands' output: the hits of a search (find), every file (files) or the
// folder list (folders) of a catalog read record by record, without its tree, in the order
// and with the lines the loaded tree gives. See StreamQdxHits for how the order is kept.

#include "FolderLabel.h"
#include "NameMatcher.h"
#include "QdxSession.h"
#include "SearchFilter.h"

#include <functional>
#include <optional>
#include <string>

struct CQdxHitsRequest {
    const CNamePattern& pattern;
    bool testFolders = false;
    bool testFiles = true;
    bool anyHits = false;  // the exit status is 0 without a hit too (the lists)
    // The folder list's lines instead of hits, with these counts.
    std::optional<CountDisplayMode> folderList = std::nullopt;
    // PATH by the path bar's rules: the folder it names, or the one holding the file it names.
    std::optional<std::string> scope = std::nullopt;
    const CSearchFilter* filter = nullptr;  // null, or conditions every hit must meet as well
    // Called once, when the catalog was read without an error, before the hits.
    std::function<void()> beforeHits = {};
};

// Streams the catalog at path and writes the lines to the session's out; the status is
// find's (0 with hits, 1 without; 0 either way with anyHits), 2 after reporting an error.
int StreamQdxHits(CQdxSession& session, const std::string& path, const CQdxHitsRequest& request);
