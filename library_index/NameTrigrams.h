#pragma once
// The trigrams of the name index: three bytes of a name written unit by unit as UTF-8 (each
// UTF-16 unit on its own, a surrogate too, as three bytes). That writing keeps substrings:
// a run of units lies inside a name exactly when its bytes lie inside the name's bytes, so
// a literal run of a pattern can only match names holding all of its trigrams.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bytes of text, unit by unit.
void AppendUnitBytes(std::u16string_view text, std::string& out);

// A trigram as a number: its three bytes, first byte highest.
inline uint32_t TrigramKey(const char* p)
{
    return (uint32_t(uint8_t(p[0])) << 16) | (uint32_t(uint8_t(p[1])) << 8) | uint32_t(uint8_t(p[2]));
}

// Appends every trigram of bytes (duplicates too).
void AppendTrigrams(std::string_view bytes, std::vector<uint32_t>& out);

// The trigrams every name matching pattern (the search's wildcard rule) must hold, sorted,
// without duplicates: those of each literal run between wildcards. Empty when no run has
// three bytes: then the index cannot narrow the search.
std::vector<uint32_t> RequiredTrigrams(std::u16string_view pattern);
