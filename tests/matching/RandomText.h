#pragma once
// Random names and patterns for the tests that compare a fast path with a reference.

#include <random>
#include <string>
#include <string_view>

// minLength to maxLength units, each drawn from alphabet.
inline std::u16string RandomText(std::mt19937& rng, std::u16string_view alphabet, size_t maxLength,
                                 size_t minLength = 0)
{
    std::u16string s(minLength + rng() % (maxLength - minLength + 1), u' ');
    for (char16_t& c : s)
        c = alphabet[rng() % alphabet.size()];
    return s;
}
