#pragma once
// What qdx dupes and qdx copies read alike: the rules' options (--min-size, --by,
// --any-time), the output's (--format, --summary), and the catalogs asked - the library's,
// labelled as it labels them, or files given, labelled by their names.

#include "DuplicateRules.h"
#include "KeyCatalog.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CQdxMatchArguments {
    CMatchSettings m_match;
    bool m_bTsv = false;
    bool m_bSummary = false;
};

// Takes arg (an option as typed) when it is one of the shared ones: true, with value read
// through next when it needs one; false for another option. problem: set for a bad value.
bool TakeQdxMatchOption(const std::string& arg, const std::function<bool(std::string&)>& next, CQdxMatchArguments& args,
                        std::string& problem);

// The library's catalogs as CKeyCatalogs; nothing after a message on err.
std::optional<std::vector<CKeyCatalog>> QdxLibraryCatalogs(FILE* err);
// A file given by name, labelled by its name without ".qdx".
CKeyCatalog QdxFileCatalog(const std::string& path);
