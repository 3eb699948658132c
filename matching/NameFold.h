#pragma once
// The folding behind the search's matching options: a name and the search text are both
// folded, then compared as they are. Each option is a mapping of code points generated from
// the Unicode data (CaseFoldTable.inc, NameFoldTable.inc):
//   - case: simple case folding (A -> a, Σ/ς -> σ, Ж -> ж; ß stays, as "ss" is full folding);
//   - width: the half-width and full-width forms to their usual ones, as NFKC maps them
//     (ＡＢＣ -> ABC, ｶ -> カ), and a kana followed by a combining or half-width voiced or
//     semi-voiced mark joined into the one precomposed kana (ｶﾞ, two units -> ガ, one);
//   - kana: katakana to hiragana (ガ -> が); katakana without a hiragana twin stay.
// Width is applied first, then case and kana, so that ｶﾞ, ガ and が fold alike.
//
// Each combination of options has one table of the 64 Ki BMP units, made from the
// generated data the first time it is asked for and only read after that: any number of
// threads may use a folder. Lone surrogates (escaped name bytes) stay as they are.

#include <cstdint>
#include <string>
#include <string_view>

class CNameFolder {
public:
    CNameFolder(bool ignoreCase, bool width, bool kana);

    // The folded text into out (replaced).
    void Fold(std::u16string_view text, std::u16string& out) const
    {
        out.resize(FoldInto(text, ResizedFor(out, text)));
    }
    // The folded text written at out, which has room for text.size() units (folding never
    // lengthens a text); the units written.
    size_t FoldInto(std::u16string_view text, char16_t* out) const;
    // Each unit of text folded on its own, at out: false (out unfinished) when a unit needs
    // more than that (a voiced mark to join, a surrogate). Fast: eight ASCII units at a time.
    bool FoldUnits(std::u16string_view text, char16_t* out) const;
    std::u16string Fold(std::u16string_view text) const
    {
        std::u16string out;
        Fold(text, out);
        return out;
    }

    // Every unit a text must hold for its folded form to hold folded: folded itself, the
    // units that fold into it, and the kana a voiced mark joins into it. Empty for a
    // surrogate, which a pair may fold into from units that cannot be listed one by one.
    // Reads the whole table: once per search, not per name.
    std::u16string UnitsFoldingTo(char16_t folded) const;

private:
    // Code point by code point: for names with surrogates or voiced marks.
    void FoldSlowly(std::u16string_view text, std::u16string& out) const;
    static char16_t* ResizedFor(std::u16string& out, std::u16string_view text)
    {
        out.resize(text.size());
        return out.data();
    }
    char32_t FoldCaseAndKana(char32_t c) const;

    bool m_bCase;
    bool m_bWidth;
    bool m_bKana;
    const char16_t* m_units;  // every BMP unit through width, case and kana; never freed
};

// The three mappings of single code points, each on its own.
char32_t FoldWidth(char32_t c);
char32_t FoldKana(char32_t c);
// A kana and a combining (semi-)voiced mark U+3099/U+309A joined; 0 when they do not join.
char32_t JoinVoicedMark(char32_t base, char32_t mark);
