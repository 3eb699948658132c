/*
 * Matches names against wildcard patterns, and sorts each pattern once, when it is made, by how
 * cheaply it can be tested. MakeSearchPattern widens a text so that it may match anywhere in a
 * name, the CNamePattern constructor picks the kind, and Matches then follows that kind, reaching
 * MatchName only when no shortcut fits.
 */
#include "WildcardMatch.h"

std::u16string MakeSearchPattern(std::u16string_view text)
{
    std::u16string pattern(text);
    if (pattern.empty() || pattern.front() != u'*')
        pattern.insert(pattern.begin(), u'*');
    // back() is valid even for an empty text, as the star put in front is there by now.
    if (pattern.back() != u'*')
        pattern.push_back(u'*');
    return pattern;
}

bool MatchName(std::u16string_view pattern, std::u16string_view name)
{
    constexpr size_t none = std::u16string_view::npos;
    size_t p = 0, n = 0;
    size_t starP = none;  // position of the last "*" met
    size_t starN = 0;     // where the name stood when the units after that "*" began to match
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char16_t c = pattern[p];
            if (c == u'*') {
                starP = p++;
                starN = n;
                continue;
            }
            if (c == u'?' || c == name[n]) {
                ++p, ++n;
                continue;
            }
        }
        if (starP == none)
            return false;
        // Let the last "*" take one more unit and try again from there.
        p = starP + 1;
        // For "*ab" on "aab" the first try takes "a" and fails on "b"; starN goes from 0 to 1 and
        // the second try matches.
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

CNamePattern::CNamePattern(std::u16string pattern) : m_strPattern(std::move(pattern))
{
    const std::u16string_view p = m_strPattern;
    // An empty pattern is kept out of this kind: it stays general and matches only the empty name.
    if (p.find_first_not_of(u'*') == std::u16string_view::npos && !p.empty()) {
        m_kind = Kind::everything;
        return;
    }
    if (p.size() >= 3 && p.front() == u'*' && p.back() == u'*') {
        const std::u16string_view inner = p.substr(1, p.size() - 2);
        if (inner.find_first_of(u"*?") == std::u16string_view::npos) {
            m_literal = CLiteral(inner);
            m_kind = Kind::substring;
        }
    }
}

CNamePattern::CNamePattern(std::u16string text, std::shared_ptr<const INameTest> test)
    : m_strPattern(std::move(text)), m_pTest(std::move(test)), m_kind(Kind::test)
{}

CNamePattern CNamePattern::ForAnotherThread() const
{
    CNamePattern copy(*this);
    if (m_pTest)
        copy.m_pTest = m_pTest->ForAnotherThread();
    return copy;
}
