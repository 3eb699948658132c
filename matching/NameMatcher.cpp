#include "NameMatcher.h"

#include "LiteralScan.h"
#include "NameFold.h"
#include "NameRegex.h"
#include "PackedNameSearch.h"
#include "RomajiQuery.h"
#include "UnitSieve.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {
// Units that many names hold (numbers, separators, extensions' dots): a poor sieve.
bool IsCommonUnit(char16_t u) { return u < 0x80 && !((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')); }

// A sieve for names whose (folded) form must hold every unit of required: of the first
// dozen different ones, the one fewest stored units fold into. Numbers and separators are
// never taken, and no unit that too many units fold into (a unit that folding reaches from
// a surrogate pair is not listed at all): then there is no sieve.
std::optional<CUnitSieve> SieveFor(std::u16string_view required, const CNameFolder* folder)
{
    constexpr size_t MOST_TRIED = 12;
    std::u16string tried, best;
    size_t bestScore = SIZE_MAX;  // the units of the best
    for (const char16_t u : required) {
        if (tried.find(u) != std::u16string::npos)
            continue;
        if (tried.size() == MOST_TRIED)
            break;
        tried += u;
        const std::u16string units = folder ? folder->UnitsFoldingTo(u) : std::u16string(1, u);
        if (units.empty() || units.size() > CUnitSieve::MAX_UNITS)
            continue;
        if (IsCommonUnit(u))
            continue;  // in nearly every name: the sieve would only cost
        if (units.size() < bestScore) {
            bestScore = units.size();
            best = units;
        }
    }
    if (best.empty())
        return std::nullopt;
    return CUnitSieve(best);
}

// A sieve for names whose (folded) form must hold one unit of any (or more): all of them
// and the units that fold into them, when that is few enough and none is a number or a
// separator.
std::optional<CUnitSieve> SieveForAny(std::u16string_view any, const CNameFolder* folder)
{
    std::u16string units;
    for (const char16_t u : any) {
        if (IsCommonUnit(u))
            return std::nullopt;  // most names would pass
        const std::u16string folding = folder ? folder->UnitsFoldingTo(u) : std::u16string(1, u);
        if (folding.empty())
            return std::nullopt;
        for (const char16_t f : folding)
            if (units.find(f) == std::u16string::npos)
                units += f;
    }
    if (units.empty() || units.size() > CUnitSieve::MAX_UNITS)
        return std::nullopt;
    return CUnitSieve(units);
}

// The units a name matching a wildcard pattern must hold: all but the wildcards.
std::u16string WildcardLiterals(std::u16string_view pattern)
{
    std::u16string units;
    for (const char16_t u : pattern)
        if (u != u'*' && u != u'?')
            units += u;
    return units;
}

// The wildcard rule over folded names.
class CFoldedTest final : public INameTest {
public:
    CFoldedTest(bool ignoreCase, bool width, bool kana, std::u16string_view pattern)
        : m_folder(ignoreCase, width, kana), m_pattern(m_folder.Fold(pattern)),
          m_sieve(SieveFor(WildcardLiterals(m_pattern.Pattern()), &m_folder))
    {}
    // Everything but the buffer, which is the copy's own.
    CFoldedTest(const CFoldedTest& other) : m_folder(other.m_folder), m_pattern(other.m_pattern), m_sieve(other.m_sieve)
    {}
    CFoldedTest& operator=(const CFoldedTest&) = delete;
    ~CFoldedTest() override = default;
    std::shared_ptr<const INameTest> ForAnotherThread() const override { return std::make_shared<CFoldedTest>(*this); }
    bool Matches(std::u16string_view name) const override
    {
        if (m_sieve && !m_sieve->In(name))
            return false;  // not folded at all: most names
        // Into a buffer as long as a stored name can be: no allocation, no resizing.
        if (name.size() > BUFFER_UNITS)
            return m_pattern.Matches(m_folder.Fold(name));
        return m_pattern.Matches({m_buffer.get(), m_folder.FoldInto(name, m_buffer.get())});
    }
    bool FoldBlocks(std::u16string_view blocks, std::u16string& scratch, bool& sameLayout) const override
    {
        FoldPackedNames(blocks, m_folder, scratch, sameLayout);
        return true;
    }
    bool FoldsBlocks() const override { return true; }
    const CNamePattern* FoldedPattern() const override { return &m_pattern; }
    const CUnitSieve* Sieve() const override { return m_sieve ? &*m_sieve : nullptr; }

private:
    static constexpr size_t BUFFER_UNITS = std::numeric_limits<uint16_t>::max();
    CNameFolder m_folder;
    CNamePattern m_pattern;
    std::optional<CUnitSieve> m_sieve;
    std::unique_ptr<char16_t[]> m_buffer{new char16_t[BUFFER_UNITS]};
};

// A regular expression over names, folded first when width or kana is asked for.
class CRegexTest final : public INameTest {
public:
    // inRuns: the expression's matches never depend on what lies outside them (romaji's, a
    // list of words).
    CRegexTest(std::unique_ptr<CNameFolder> folder, std::unique_ptr<CNameRegex> regex, bool inRuns)
        : m_pFolder(std::move(folder)), m_pRegex(std::move(regex)), m_bInRuns(inRuns),
          m_sieve(SieveFor(m_pRegex->RequiredUnits(), m_pFolder.get()))
    {
        // One word: found as the plain search finds its text.
        if (m_pRegex->Words().size() == 1)
            m_literal.emplace(m_pRegex->Words().front());
        const std::u16string starting = m_pRegex->StartingUnits();
        if (starting.empty() || starting.size() > CUnitSieve::MAX_UNITS)
            return;
        m_starts.emplace(starting);  // over the text as FindFirst gets it: folded already
        if (!m_sieve)
            m_sieve = SieveForAny(starting, m_pFolder.get());
    }
    // The same expression (its compiled code shared) with match data and a buffer of its own.
    CRegexTest(const CRegexTest& other)
        : m_pFolder(other.m_pFolder ? std::make_unique<CNameFolder>(*other.m_pFolder) : nullptr),
          m_pRegex(other.m_pRegex->ForAnotherThread()), m_bInRuns(other.m_bInRuns), m_sieve(other.m_sieve),
          m_starts(other.m_starts), m_literal(other.m_literal)
    {}
    CRegexTest& operator=(const CRegexTest&) = delete;
    ~CRegexTest() override = default;
    std::shared_ptr<const INameTest> ForAnotherThread() const override { return std::make_shared<CRegexTest>(*this); }
    const CUnitSieve* Sieve() const override { return m_sieve ? &*m_sieve : nullptr; }
    bool FoldsBlocks() const override { return m_bInRuns && m_pFolder; }
    bool FoldBlocks(std::u16string_view blocks, std::u16string& scratch, bool& sameLayout) const override
    {
        if (!FoldsBlocks())
            return false;
        FoldPackedNames(blocks, *m_pFolder, scratch, sameLayout);
        return true;
    }
    bool FindsInRuns() const override { return m_bInRuns; }
    size_t FindFirst(std::u16string_view text, size_t& end) const override
    {
        if (m_literal) {
            const char16_t* const textEnd = text.data() + text.size();
            const char16_t* found = m_literal->Find(text.data(), textEnd);
            if (found == textEnd)
                return std::u16string_view::npos;
            end = size_t(found - text.data()) + m_literal->Text().size();
            return size_t(found - text.data());
        }
        if (!m_starts)
            return m_pRegex->First(text, end);
        // The leftmost place where a match may start and does: PCRE2 tries nowhere else.
        const char16_t* const textEnd = text.data() + text.size();
        for (const char16_t* p = text.data();; ++p) {
            p = m_starts->Find(p, textEnd);
            if (p == textEnd)
                return std::u16string_view::npos;
            const size_t at = size_t(p - text.data());
            if (const size_t length = m_pRegex->MatchAtStart(text.substr(at)); length != std::u16string_view::npos) {
                end = at + length;
                return at;
            }
        }
    }
    bool Matches(std::u16string_view name) const override
    {
        // Also right for a name folded already (a run's): the sieve holds the folded units.
        if (m_sieve && !m_sieve->In(name))
            return false;
        if (!m_pFolder)
            return m_literal ? m_literal->In(name) : m_pRegex->Search(name);
        m_pFolder->Fold(name, m_buffer);
        return m_literal ? m_literal->In(m_buffer) : m_pRegex->Search(m_buffer);
    }

private:
    std::unique_ptr<CNameFolder> m_pFolder;
    std::unique_ptr<CNameRegex> m_pRegex;
    bool m_bInRuns;
    std::optional<CUnitSieve> m_sieve;   // over names as stored
    std::optional<CUnitSieve> m_starts;  // where a match may start, in (folded) text
    std::optional<CLiteral> m_literal;   // the one word the expression is
    mutable std::u16string m_buffer;
};

bool IsAsciiAlnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Appends folded text, escaping what became syntax (a full-width parenthesis, say).
void AppendLiteral(std::u16string& out, std::u16string_view folded)
{
    for (const char16_t u : folded) {
        if (u < 0x80 && !IsAsciiAlnum(u))
            out += u'\\';
        out += u;
    }
}

// One code point of text, when text is exactly one; otherwise 0.
char32_t SoleCodePoint(std::u16string_view text)
{
    if (text.size() == 1 && !(text[0] >= 0xD800 && text[0] <= 0xDFFF))
        return text[0];
    if (text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
        return 0x10000 + ((char32_t(text[0]) - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
    return 0;
}

void AppendCodePoint(std::u16string& out, char32_t c)
{
    if (c < 0x80 && !IsAsciiAlnum(c))
        out += u'\\';
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        out += char16_t(0xD800 + ((c - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// A class range, as written, followed by the folded images of its members (ranges of
// them), so a folded name is matched by what the range meant: [ァ-ヶ] with kana also takes
// ぁ-ゖ, [ｦ-ﾝ] with width the full-width katakana. Ranges with escaped ends, and ranges too
// wide to be worth it, stay as written.
void AppendRange(std::u16string& out, std::u16string_view whole, std::u16string_view low, std::u16string_view high,
                 const CNameFolder& folder)
{
    out.append(whole);
    constexpr char32_t MOST = 0x3000;
    const char32_t lo = SoleCodePoint(low), hi = SoleCodePoint(high);
    if (!lo || !hi || hi < lo || hi - lo > MOST)
        return;
    std::vector<char32_t> images;
    std::u16string one;
    for (char32_t c = lo; c <= hi; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        one.clear();
        AppendCodePoint(one, c);
        if (one[0] == u'\\')
            one.erase(0, 1);
        const char32_t image = SoleCodePoint(folder.Fold(one));
        if (image && image != c)
            images.push_back(image);
    }
    std::sort(images.begin(), images.end());
    for (size_t k = 0; k < images.size();) {
        size_t last = k;
        while (last + 1 < images.size() && images[last + 1] <= images[last] + 1)
            ++last;
        AppendCodePoint(out, images[k]);
        if (images[last] != images[k]) {
            out += u'-';
            AppendCodePoint(out, images[last]);
        }
        k = last + 1;
    }
}

// The units of the code point at regex[i] (a surrogate pair is two).
size_t CodePointUnits(std::u16string_view regex, size_t i)
{
    return regex[i] >= 0xD800 && regex[i] <= 0xDBFF && i + 1 < regex.size() && regex[i + 1] >= 0xDC00 &&
                   regex[i + 1] <= 0xDFFF
               ? 2
               : 1;
}

// The units of one class member at regex[i]: an escape (two units) or a code point.
size_t MemberUnits(std::u16string_view regex, size_t i)
{
    if (regex[i] == u'\\')
        return i + 1 < regex.size() ? 2 : 1;
    return CodePointUnits(regex, i);
}
}  // namespace

std::u16string FoldRegexCharacters(std::u16string_view regex, const CNameFolder& folder)
{
    std::u16string out;
    bool inClass = false;
    size_t i = 0;
    while (i < regex.size()) {
        const char16_t u = regex[i];
        if (u == u'\\') {  // an escape stays as written
            const size_t units = MemberUnits(regex, i);
            out.append(regex.substr(i, units));
            i += units;
            continue;
        }
        if (inClass) {
            const size_t units = MemberUnits(regex, i);
            if (u == u']') {
                inClass = false;
            } else if (i + units + 1 < regex.size() && regex[i + units] == u'-' && regex[i + units + 1] != u']') {
                const size_t end = i + units + 1;
                const size_t whole = units + 1 + MemberUnits(regex, end);
                AppendRange(out, regex.substr(i, whole), regex.substr(i, units), regex.substr(end, whole - units - 1),
                            folder);
                i += whole;
                continue;
            } else if (u >= 0x80) {
                AppendLiteral(out, folder.Fold(regex.substr(i, units)));
                i += units;
                continue;
            }
            out.append(regex.substr(i, units));
            i += units;
            continue;
        }
        if (u == u'[') {
            inClass = true;
            out += u;
            ++i;
            // A "]" first in a class (after "^") is a member, not the end.
            if (i < regex.size() && regex[i] == u'^')
                out += regex[i++];
            if (i < regex.size() && regex[i] == u']')
                out += regex[i++];
            continue;
        }
        if (u < 0x80) {
            out += u;
            ++i;
            continue;
        }
        // A run of characters beyond ASCII, folded as one: a voiced mark joins its kana.
        size_t end = i;
        while (end < regex.size() && regex[end] >= 0x80)
            ++end;
        AppendLiteral(out, folder.Fold(regex.substr(i, end - i)));
        i = end;
    }
    return out;
}

CPreparedPattern PrepareSearchPattern(std::u16string_view text, const CMatchOptions& options, CRomajiDictionary* romaji)
{
    // No text takes every name, whatever the options (a search by conditions alone); the
    // front ends refuse it where no condition is set.
    if (text.empty())
        return {CNamePattern(MakeSearchPattern(text)), {}, {}};
    if (!CanCombine(options))
        return {std::nullopt, u"ローマ字で検索と正規表現は同時には指定できません。", {}};
    if (!options.Any())
        return {CNamePattern(MakeSearchPattern(text)), {}, {}};
    if (!options.m_bRomaji && !options.m_bRegex) {
        auto test = std::make_shared<CFoldedTest>(options.m_bIgnoreCase, options.m_bWidth, options.m_bKana,
                                                  MakeSearchPattern(text));
        return {CNamePattern(std::u16string(text), std::move(test)), {}, {}};
    }
    CPreparedPattern prepared;
    std::u16string regex(text);
    if (options.m_bRomaji) {
        CRomajiQuery query = romaji ? romaji->ToRegex(text) : RomajiToRegex(text);
        regex = std::move(query.m_strRegex);
        prepared.m_strNotice = std::move(query.m_strNotice);
    }
    std::unique_ptr<CNameFolder> folder;
    if (options.m_bWidth || options.m_bKana) {
        folder = std::make_unique<CNameFolder>(false, options.m_bWidth, options.m_bKana);
        regex = FoldRegexCharacters(regex, *folder);
    }
    CNameRegex::CBuild build = CNameRegex::Compile(regex, options.m_bIgnoreCase);
    if (!build.m_pRegex) {
        prepared.m_strError = std::move(build.m_strError);
        return prepared;
    }
    // An expression that is a list of words (romaji's, and such as "_0" or "(?:jpg|png)"
    // typed as one) has no anchors or look-around: its matches do not depend on what lies
    // around them, so it may be searched across a run of names.
    const bool inRuns = options.m_bRomaji || !build.m_pRegex->Words().empty();
    prepared.m_pattern.emplace(std::u16string(text),
                               std::make_shared<CRegexTest>(std::move(folder), std::move(build.m_pRegex), inRuns));
    return prepared;
}
