#pragma once
// The search's wildcard rule over UTF-16 code units: "*" matches
// any run of units (also none), "?" exactly one unit, every other unit only itself (case
// counts). The whole name must match the whole pattern.
//
// Both functions give exactly the results of the reference procedure, in
// time bounded by pattern length x name length: they backtrack only to the last "*" seen,
// which is enough because a later "*" can absorb anything an earlier one could.

#include "LiteralScan.h"
#include "NameTest.h"

#include <memory>
#include <string>
#include <string_view>

bool MatchName(std::u16string_view pattern, std::u16string_view name);

// The search text with one "*" put in front unless it starts with one, then one appended
// unless it ends with one: "abc" -> "*abc*", "*.txt" -> "*.txt*", "*" -> "*".
std::u16string MakeSearchPattern(std::u16string_view text);

// A pattern prepared once for testing many names: the common "*text*" form (no "?", no
// inner "*") is a plain substring search, a lone "*" accepts everything, anything else
// goes to MatchName. Holds its own copy of the pattern.
class CNamePattern {
public:
    explicit CNamePattern(std::u16string pattern);
    // A pattern that asks test about every name (the search's matching options); Pattern()
    // is text, for showing only.
    CNamePattern(std::u16string text, std::shared_ptr<const INameTest> test);

    bool Matches(std::u16string_view name) const
    {
        switch (m_kind) {
        case Kind::everything:
            return true;
        case Kind::substring:
            return m_literal.In(name);
        case Kind::general:
            return MatchName(m_strPattern, name);
        case Kind::test:
            return m_pTest->Matches(name);
        }
        return false;
    }

    // The same pattern for another thread: a test of its own (INameTest::ForAnotherThread),
    // which two threads must never share. A wildcard pattern keeps no scratch space.
    CNamePattern ForAnotherThread() const;

    const std::u16string& Pattern() const { return m_strPattern; }
    // The test of a pattern made with one; null for a wildcard pattern.
    const INameTest* Test() const { return m_pTest.get(); }
    // For "*text*" with no other wildcard: the text, which a name matches by containing
    // it. Empty for every other pattern.
    const CLiteral& Literal() const { return m_literal; }

private:
    enum class Kind { everything, substring, general, test };
    std::u16string m_strPattern;
    CLiteral m_literal;                        // Kind::substring: the text between the two stars
    std::shared_ptr<const INameTest> m_pTest;  // Kind::test
    Kind m_kind = Kind::general;
};
