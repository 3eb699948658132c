#pragma once
// What a search tests and where its walk starts: the values the find dialog, the document
// and qdx share.

// Search type (which names are tested) and scope (where the walk starts). The numbers are
// the ones the find dialog stores in the profile.
enum class SearchType : int {
    SEARCH_FILES = 0,
    SEARCH_FOLDERS = 1,
    SEARCH_BOTH = 2,
};
enum class SearchScope : int {
    SCOPE_CURRENT = 0,
    SCOPE_CURRENT_AND_BELOW = 1,
    SCOPE_ALL = 2,
};
