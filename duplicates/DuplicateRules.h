#pragma once
// When two files of the catalogs are believed to hold the same content, and how sure that
// is. Both questions of this folder ask it: the duplicates across catalogs (DuplicateFinder)
// and the copies of one catalog's files elsewhere (CopyFinder).
//
// Only files count (folders never), and no symbolic link or other reparse point: its size
// is the link's, not the content's. Names are compared exactly as stored (case counts).
//
//   content    both files hashed (a hash saved with Brindlet /hash): same size and the same
//              XXH3-128 hash. Certain (確実).
//   name-size  same name, same size, and the same write time unless m_bAnyTime. Probable
//              (推定): a renamed copy is missed, two different files may pass.
//   size       same size only. Candidates (候補), nothing more.
//
// The usual rules (MatchRules::usual) take content where both files are hashed and
// name-size otherwise; a hashed pair with different hashes is never a match, whatever its
// names and times say.

#include <cstdint>
#include <string_view>

// The rules a question is asked with (qdx's --by).
enum class MatchRules : uint8_t {
    usual,     // content where both are hashed, else name-size
    content,   // hashed files only
    nameSize,  // name and size (and time), hashes not looked at
    size,      // size only
};

// Which rule made a group or a copy: the weakest of its pairs.
enum class MatchKind : uint8_t {
    certain,    // 確実: content
    probable,   // 推定: name-size
    candidate,  // 候補: size
};

struct CMatchSettings {
    MatchRules m_rules = MatchRules::usual;
    bool m_bAnyTime = false;  // name-size does not compare write times
    uint64_t m_minSize = 1;   // smaller files are left out: empty ones unless 0
    unsigned m_nThreads = 0;  // catalogs read at once; 0: the processors the process may use
};

// The word for a kind as the programs show it: "確実", "推定", "候補".
std::u16string_view MatchKindText(MatchKind kind);
