#pragma once
// A test of names that is more than the wildcard rule (the matching options: folding,
// regular expressions, romaji). CNamePattern hands such a test every name it is asked about.

#include <string_view>

class INameTest {
public:
    virtual ~INameTest() = default;
    // Whether name matches. A test may keep scratch space: one thread at a time calls it.
    virtual bool Matches(std::u16string_view name) const = 0;
};
