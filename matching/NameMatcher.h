#pragma once
// The search text and the matching options made into the pattern a search tests names
// with. With every option off it is exactly today's wildcard pattern (MakeSearchPattern),
// tested as fast as ever; otherwise:
//   - ignore case, width, kana: the wildcard pattern and each name are folded alike
//     (CNameFolder), then compared by the wildcard rule;
//   - regex: the text is a PCRE2 regular expression, found anywhere in a name;
//   - romaji: the text is romaji, found as the words it spells (RomajiToRegex).
// With regex or romaji, width and kana fold the names and the expression's characters
// (never its syntax), and ignore case is PCRE2's Unicode case folding.

#include "MatchOptions.h"
#include "WildcardMatch.h"

#include <optional>
#include <string>
#include <string_view>

class CNameFolder;
class CRomajiDictionary;

struct CPreparedPattern {
    std::optional<CNamePattern> m_pattern;  // empty when the text cannot be searched
    std::u16string m_strError;              // then: why, for the user
    std::u16string m_strNotice;             // a pattern that does less than asked: why, for the user
};

// The options must pass CanCombine; otherwise m_strError says why. An empty text takes every
// name (a search by conditions alone; the front ends refuse it where there is none). romaji: the dictionary a
// program keeps for its romaji searches; without one, one is read for this text.
CPreparedPattern PrepareSearchPattern(std::u16string_view text, const CMatchOptions& options,
                                      CRomajiDictionary* romaji = nullptr);

// A regular expression with each character outside escapes folded by folder (width and
// kana); a folded character that is syntax in PCRE2 is escaped, and the ends of a range in
// a character class are kept as written.
std::u16string FoldRegexCharacters(std::u16string_view regex, const CNameFolder& folder);
