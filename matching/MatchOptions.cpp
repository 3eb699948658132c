/*
 * Holds the matching options in one constant table, handed out whole as a span and searched to
 * turn a flag into a set member.
 */
#include "MatchOptions.h"

namespace {
constexpr CMatchOptionInfo OPTIONS[] = {
    {&CMatchOptions::m_bIgnoreCase, "-i", "--ignore-case", u"大文字と小文字を区別しない", "ignore case"},
    {&CMatchOptions::m_bWidth, nullptr, "--width", u"全角と半角を区別しない", "width"},
    {&CMatchOptions::m_bKana, nullptr, "--kana", u"ひらがなとカタカナを区別しない", "kana"},
    {&CMatchOptions::m_bRomaji, nullptr, "--romaji", u"ローマ字で検索", "romaji"},
    {&CMatchOptions::m_bRegex, nullptr, "--regex", u"正規表現", "regex"},
};
}  // namespace

std::span<const CMatchOptionInfo> MatchOptionList() { return OPTIONS; }

bool ParseMatchFlag(std::string_view arg, CMatchOptions& options)
{
    for (const CMatchOptionInfo& o : OPTIONS) {
        // The null test must come first: comparing arg with a null short flag, as --width has,
        // would read through it.
        if ((o.m_shortFlag && arg == o.m_shortFlag) || arg == o.m_longFlag) {
            // Flags add up over calls, and a repeated one changes nothing.
            options.*o.m_pMember = true;
            return true;
        }
    }
    return false;
}

bool CanCombine(const CMatchOptions& options) { return !(options.m_bRomaji && options.m_bRegex); }
