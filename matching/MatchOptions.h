#pragma once
// The search's matching options, off by default (then a search is exactly the wildcard
// search of before), and the one list of them that both front ends read: qdx's flags and
// the search dialog's check boxes come from the same table, so they cannot drift.

#include <span>
#include <string_view>

struct CMatchOptions {
    bool m_bIgnoreCase = false;  // Unicode simple case folding
    bool m_bWidth = false;       // half-width and full-width forms alike
    bool m_bKana = false;        // hiragana and katakana alike
    bool m_bRomaji = false;      // the text is romaji, found as its readings (Migemo)
    bool m_bRegex = false;       // the text is a regular expression (PCRE2)

    bool Any() const { return m_bIgnoreCase || m_bWidth || m_bKana || m_bRomaji || m_bRegex; }
    bool operator==(const CMatchOptions&) const = default;
};

// One option as the front ends show it.
struct CMatchOptionInfo {
    bool CMatchOptions::*m_pMember;
    const char* m_shortFlag;   // qdx's one-letter flag, or null
    const char* m_longFlag;    // qdx's flag
    const char16_t* m_label;   // the dialog's check box
    const char* m_profileKey;  // where the dialog remembers it
};

// Every option, in the order the dialog shows them.
std::span<const CMatchOptionInfo> MatchOptionList();

// When arg is one of the options' flags: sets it in options, true.
bool ParseMatchFlag(std::string_view arg, CMatchOptions& options);

// Romaji and a regular expression each read the text their own way: not both at once.
bool CanCombine(const CMatchOptions& options);
