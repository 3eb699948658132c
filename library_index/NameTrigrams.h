#pragma once
// The trigrams of the name index: three bytes of a name written unit by unit as UTF-8 (each
// UTF-16 unit on its own, a surrogate too, as three bytes). That writing keeps substrings:
// a run of units lies inside a name exactly when its bytes lie inside the name's bytes, so
// a literal run of a pattern can only match names holding all of its trigrams.
//
// Byte trigrams of Japanese text say little (every kanji shares its lead byte with thousands),
// so three units of which one is not ASCII also make a key: a hash of the units, in a key
// range of its own. A hash shared by two unit trigrams only lets more candidates through;
// every candidate is tested against the pattern.

#include <cstdint>
#include <functional>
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

// Keys: 24 bits of a byte trigram, or UNIT_TRIGRAM and 24 bits of a unit trigram's hash.
inline constexpr uint32_t UNIT_TRIGRAM = 1u << 24;
inline constexpr uint32_t KEY_BITS = 25;

// Whether a byte trigram starting at this byte is a key: one starting inside a unit's bytes
// (at a continuation byte) is not. A run of units lies at unit starts in a name, so the keys
// of its bytes are keys of the name's bytes all the same; the ones left out would only tell
// the halves of two kanji apart, which the unit trigrams do better.
inline bool StartsKey(unsigned char byte) { return (byte & 0xC0) != 0x80; }

// Appends every byte trigram of bytes that is a key (duplicates too).
void AppendTrigrams(std::string_view bytes, std::vector<uint32_t>& out);

inline uint32_t UnitTrigramKey(const char16_t* u)
{
    uint64_t h = (uint64_t(u[0]) << 32 | uint64_t(u[1]) << 16 | u[2]) * 0x9E3779B97F4A7C15ull;
    return UNIT_TRIGRAM | uint32_t(h >> 40);
}
inline bool NeedsUnitTrigram(const char16_t* u) { return u[0] >= 0x80 || u[1] >= 0x80 || u[2] >= 0x80; }

// Appends the key of every unit trigram of text that holds a unit beyond ASCII.
void AppendUnitTrigrams(std::u16string_view text, std::vector<uint32_t>& out);

// The keys every name matching pattern (the search's wildcard rule) must hold, sorted,
// without duplicates: those of each literal run between wildcards. Empty when no run has
// three bytes: then the index cannot narrow the search.
std::vector<uint32_t> RequiredTrigrams(std::u16string_view pattern);

// What a search asks of a part's lists: the blocks holding every key of a list, the blocks
// every part of a query leaves (all) or any part does (any), or every block (nothing to
// narrow by). The constructors simplify as they go: a part that does not narrow is dropped
// from all and makes any every block.
struct CKeyQuery {
    enum class Kind { every, keys, all, any };
    Kind m_kind = Kind::every;
    std::vector<uint32_t> m_keys;    // keys: sorted, no duplicates
    std::vector<CKeyQuery> m_parts;  // all, any

    bool Narrows() const { return m_kind != Kind::every; }
    static CKeyQuery Keys(std::vector<uint32_t> keys);
    static CKeyQuery All(std::vector<CKeyQuery> parts);
    static CKeyQuery Any(std::vector<CKeyQuery> parts);
    // Whether a name holding exactly these keys (sorted, as NameKeys gives them) is let
    // through: the query over one name, for checking what it lets through.
    bool Admits(const std::vector<uint32_t>& nameKeys) const;
};

// The keys of a literal run of units (sorted, no duplicates; none under three bytes).
std::vector<uint32_t> LiteralKeys(std::u16string_view run);
// Every key of a name as the part's writer notes them (sorted, no duplicates).
inline std::vector<uint32_t> NameKeys(std::u16string_view name) { return LiteralKeys(name); }

// The units a unit of the search's text stands for in a name as stored: itself alone for a
// search that matches units as they are; every unit that folds alike when case is ignored;
// nothing when the units cannot be listed (then the unit cuts the runs around it).
using UnitVariants = std::function<std::u16string(char16_t)>;

// A literal run whose unit i may be any of classes[i] (an empty class cuts the run): the
// blocks holding one of its spellings. A run of few spellings asks for them whole; one of
// many asks each stretch of three units for one of its spellings.
CKeyQuery RunQuery(const std::vector<std::u16string>& classes);

// The query of a wildcard pattern (the search's rule): its literal runs, each unit as
// variants gives it.
CKeyQuery WildcardQuery(std::u16string_view pattern, const UnitVariants& variants);

// The query of a PCRE2 regular expression: the literal text every match must hold, read
// from the expression's structure (sequences, alternatives, groups, classes of few members,
// quantifiers; assertions match no text). A unit variants does not give as itself alone
// counts as unknown. Anything it does not know for sure (an option setting, a verb, a
// back reference's text, \Q...\E) makes it every block.
CKeyQuery RegexQuery(std::u16string_view regex, const UnitVariants& variants);

// The query of the filter's extensions (each ".EXT" at a name's end, case ignored as
// variants gives it): the blocks holding one of them.
CKeyQuery ExtensionQuery(const std::vector<std::u16string>& extensions, const UnitVariants& variants);
