#include "NameTrigrams.h"

#include <algorithm>

void AppendUnitBytes(std::u16string_view text, std::string& out)
{
    for (const char16_t u : text) {
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
}

void AppendTrigrams(std::string_view bytes, std::vector<uint32_t>& out)
{
    // Written as i + 3 because size() - 3 would wrap for fewer than three bytes.
    for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
        if (StartsKey(uint8_t(bytes[i])))
            out.push_back(TrigramKey(bytes.data() + i));
    }
}

void AppendUnitTrigrams(std::u16string_view text, std::vector<uint32_t>& out)
{
    for (size_t i = 0; i + 3 <= text.size(); ++i) {
        if (NeedsUnitTrigram(text.data() + i))
            out.push_back(UnitTrigramKey(text.data() + i));
    }
}

std::vector<uint32_t> RequiredTrigrams(std::u16string_view pattern)
{
    std::vector<uint32_t> keys;
    std::string run;
    size_t start = 0;
    // Goes one step past the end to close the last run too: ab*cdef gives nothing for ab, then the
    // keys of cde and def.
    for (size_t i = 0; i <= pattern.size(); ++i) {
        if (i < pattern.size() && pattern[i] != u'*' && pattern[i] != u'?')
            continue;
        run.clear();
        AppendUnitBytes(pattern.substr(start, i - start), run);
        AppendTrigrams(run, keys);
        AppendUnitTrigrams(pattern.substr(start, i - start), keys);
        start = i + 1;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

CKeyQuery CKeyQuery::Keys(std::vector<uint32_t> keys)
{
    CKeyQuery q;
    if (keys.empty())
        return q;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    q.m_kind = Kind::keys;
    q.m_keys = std::move(keys);
    return q;
}

CKeyQuery CKeyQuery::All(std::vector<CKeyQuery> parts)
{
    CKeyQuery q;
    for (CKeyQuery& part : parts) {
        if (part.m_kind == Kind::all) {
            for (CKeyQuery& inner : part.m_parts)
                q.m_parts.push_back(std::move(inner));
        } else if (part.Narrows()) {
            q.m_parts.push_back(std::move(part));
        }
    }
    // The key lists joined: one look-up of all of them.
    std::vector<uint32_t> keys;
    std::vector<CKeyQuery> others;
    for (CKeyQuery& part : q.m_parts) {
        if (part.m_kind == Kind::keys)
            keys.insert(keys.end(), part.m_keys.begin(), part.m_keys.end());
        else
            others.push_back(std::move(part));
    }
    q.m_parts.clear();
    if (!keys.empty())
        q.m_parts.push_back(Keys(std::move(keys)));
    for (CKeyQuery& part : others)
        q.m_parts.push_back(std::move(part));
    if (q.m_parts.size() == 1)
        return std::move(q.m_parts.front());
    if (!q.m_parts.empty())
        q.m_kind = Kind::all;
    return q;
}

CKeyQuery CKeyQuery::Any(std::vector<CKeyQuery> parts)
{
    CKeyQuery q;
    for (CKeyQuery& part : parts) {
        if (!part.Narrows())
            return {};
        if (part.m_kind == Kind::any) {
            for (CKeyQuery& inner : part.m_parts)
                q.m_parts.push_back(std::move(inner));
        } else {
            q.m_parts.push_back(std::move(part));
        }
    }
    if (q.m_parts.size() == 1)
        return std::move(q.m_parts.front());
    if (!q.m_parts.empty())
        q.m_kind = Kind::any;
    return q;
}

bool CKeyQuery::Admits(const std::vector<uint32_t>& nameKeys) const
{
    switch (m_kind) {
    case Kind::every:
        return true;
    case Kind::keys:
        return std::includes(nameKeys.begin(), nameKeys.end(), m_keys.begin(), m_keys.end());
    case Kind::all:
        return std::all_of(m_parts.begin(), m_parts.end(), [&](const CKeyQuery& q) { return q.Admits(nameKeys); });
    case Kind::any:
        return std::any_of(m_parts.begin(), m_parts.end(), [&](const CKeyQuery& q) { return q.Admits(nameKeys); });
    }
    return true;
}

std::vector<uint32_t> LiteralKeys(std::u16string_view run)
{
    std::vector<uint32_t> keys;
    std::string bytes;
    AppendUnitBytes(run, bytes);
    AppendTrigrams(bytes, keys);
    AppendUnitTrigrams(run, keys);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

namespace {

// Spellings asked for whole, at most; a stretch of three units with more asks for nothing.
constexpr size_t MOST_SPELLINGS = 64;
// Windows of a run asked for, at most.
constexpr size_t MOST_WINDOWS = 8;

// Every spelling of classes [first, last), when there are at most most of them.
bool Spellings(const std::vector<std::u16string>& classes, size_t first, size_t last, size_t most,
               std::vector<std::u16string>& out)
{
    out.assign(1, std::u16string());
    for (size_t i = first; i < last; ++i) {
        if (out.size() * classes[i].size() > most)
            return false;
        std::vector<std::u16string> longer;
        for (const std::u16string& s : out)
            for (const char16_t u : classes[i])
                longer.push_back(s + u);
        out.swap(longer);
    }
    return true;
}

CKeyQuery AnySpelling(const std::vector<std::u16string>& spellings)
{
    std::vector<CKeyQuery> parts;
    parts.reserve(spellings.size());
    for (const std::u16string& s : spellings)
        parts.push_back(CKeyQuery::Keys(LiteralKeys(s)));
    return CKeyQuery::Any(std::move(parts));
}

// One stretch of classes without an empty one.
CKeyQuery SegmentQuery(const std::vector<std::u16string>& classes, size_t first, size_t last)
{
    std::vector<std::u16string> spellings;
    if (Spellings(classes, first, last, MOST_SPELLINGS / 4, spellings))
        return AnySpelling(spellings);
    // Windows of three units (a key spans three units at most), each for one of its
    // spellings: those of fewest spellings, so that a long text asks few questions.
    std::vector<std::pair<size_t, size_t>> windows;  // (spellings, first unit)
    for (size_t i = first; i + 3 <= last; ++i)
        if (Spellings(classes, i, i + 3, MOST_SPELLINGS, spellings))
            windows.emplace_back(spellings.size(), i);
    std::stable_sort(windows.begin(), windows.end());
    windows.resize(std::min(windows.size(), MOST_WINDOWS));
    std::vector<CKeyQuery> parts;
    parts.reserve(windows.size());
    for (const auto& [count, at] : windows) {
        Spellings(classes, at, at + 3, MOST_SPELLINGS, spellings);
        parts.push_back(AnySpelling(spellings));
    }
    return CKeyQuery::All(std::move(parts));
}

}  // namespace

CKeyQuery RunQuery(const std::vector<std::u16string>& classes)
{
    std::vector<CKeyQuery> segments;
    size_t start = 0;
    for (size_t i = 0; i <= classes.size(); ++i) {
        if (i < classes.size() && !classes[i].empty())
            continue;
        if (i > start)
            segments.push_back(SegmentQuery(classes, start, i));
        start = i + 1;
    }
    return CKeyQuery::All(std::move(segments));
}

CKeyQuery WildcardQuery(std::u16string_view pattern, const UnitVariants& variants)
{
    std::vector<std::u16string> classes;
    for (const char16_t u : pattern)
        classes.push_back(u == u'*' || u == u'?' ? std::u16string() : variants(u));
    return RunQuery(classes);
}

CKeyQuery ExtensionQuery(const std::vector<std::u16string>& extensions, const UnitVariants& variants)
{
    std::vector<CKeyQuery> parts;
    for (const std::u16string& extension : extensions) {
        std::vector<std::u16string> classes{u"."};
        for (const char16_t u : extension)
            classes.push_back(variants(u));
        parts.push_back(RunQuery(classes));
    }
    return CKeyQuery::Any(std::move(parts));
}

namespace {

// What a piece of a regular expression can match: exactly the texts of a short list (each
// of which its match is), or, when the list would be too long or cannot be known, only what
// a text holding a match must hold.
struct CRegexPiece {
    bool m_bExact = false;
    std::vector<std::u16string> m_texts;  // when exact, sorted, no duplicates
    CKeyQuery m_query;                    // when not

    static CRegexPiece Texts(std::vector<std::u16string> texts)
    {
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        return {true, std::move(texts), {}};
    }
    static CRegexPiece Empty() { return Texts({std::u16string()}); }
    static CRegexPiece Unknown() { return {}; }
    static CRegexPiece Holding(CKeyQuery query) { return {false, {}, std::move(query)}; }

    CKeyQuery Query() const
    {
        if (!m_bExact)
            return m_query;
        std::vector<CKeyQuery> parts;
        parts.reserve(m_texts.size());
        for (const std::u16string& text : m_texts)
            parts.push_back(CKeyQuery::Keys(LiteralKeys(text)));
        return CKeyQuery::Any(std::move(parts));
    }
};

// Texts of one piece, at most: a list of words (romaji's) stays whole up to this.
constexpr size_t MOST_TEXTS = 256;
// Members of a class listed one by one, at most.
constexpr size_t MOST_MEMBERS = 32;

CRegexPiece Concatenated(const CRegexPiece& a, const CRegexPiece& b)
{
    if (a.m_bExact && b.m_bExact && a.m_texts.size() * b.m_texts.size() <= MOST_TEXTS) {
        std::vector<std::u16string> texts;
        for (const std::u16string& x : a.m_texts)
            for (const std::u16string& y : b.m_texts)
                texts.push_back(x + y);
        return CRegexPiece::Texts(std::move(texts));
    }
    return CRegexPiece::Holding(CKeyQuery::All({a.Query(), b.Query()}));
}

CRegexPiece Alternated(std::vector<CRegexPiece>& pieces)
{
    size_t texts = 0;
    bool exact = true;
    for (const CRegexPiece& p : pieces) {
        exact = exact && p.m_bExact;
        texts += p.m_texts.size();
    }
    if (exact && texts <= MOST_TEXTS) {
        std::vector<std::u16string> all;
        for (CRegexPiece& p : pieces)
            all.insert(all.end(), p.m_texts.begin(), p.m_texts.end());
        return CRegexPiece::Texts(std::move(all));
    }
    std::vector<CKeyQuery> parts;
    parts.reserve(pieces.size());
    for (const CRegexPiece& p : pieces)
        parts.push_back(p.Query());
    return CRegexPiece::Holding(CKeyQuery::Any(std::move(parts)));
}

bool IsAsciiAlnum(char16_t u) { return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }
bool IsHex(char16_t u) { return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f'); }
bool IsDigit(char16_t u) { return u >= '0' && u <= '9'; }
uint32_t HexValue(char16_t u) { return u <= '9' ? uint32_t(u - '0') : uint32_t((u | 0x20) - 'a' + 10); }
bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// A code point beyond the surrogates as UTF-16.
std::u16string UnitsOf(char32_t c)
{
    if (c < 0x10000)
        return std::u16string(1, char16_t(c));
    return {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
}
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Reads PCRE2's syntax as far as it can be sure of it; at the first thing it does not know
// it gives up (m_bFailed), and the expression then narrows nothing.
class CRegexReader {
public:
    CRegexReader(std::u16string_view text, const UnitVariants& variants) : m_text(text), m_variants(variants) {}

    CKeyQuery Read()
    {
        const CRegexPiece whole = Alternatives();
        if (m_bFailed || m_at != m_text.size())
            return {};
        return whole.Query();
    }

private:
    bool End() const { return m_at >= m_text.size(); }
    bool At(char16_t u) const { return m_at < m_text.size() && m_text[m_at] == u; }
    char16_t Next(size_t ahead = 1) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : u'\0'; }
    CRegexPiece Fail()
    {
        m_bFailed = true;
        m_at = m_text.size();
        return CRegexPiece::Unknown();
    }

    CRegexPiece Alternatives()
    {
        std::vector<CRegexPiece> pieces;
        for (;;) {
            pieces.push_back(Sequence());
            if (m_bFailed || !At(u'|'))
                break;
            ++m_at;
        }
        return Alternated(pieces);
    }

    // The items of one alternative. The exact texts of a stretch of items are joined as they
    // come, so that a literal run after an item of unknown text is asked for whole.
    CRegexPiece Sequence()
    {
        CRegexPiece run = CRegexPiece::Empty();
        std::vector<CKeyQuery> parts;
        bool holding = false;
        while (!End() && !At(u'|') && !At(u')') && !m_bFailed) {
            const CRegexPiece atom = Atom();
            const CRegexPiece item = Quantified(atom);
            if (item.m_bExact && run.m_texts.size() * item.m_texts.size() <= MOST_TEXTS) {
                run = Concatenated(run, item);
                continue;
            }
            holding = true;
            parts.push_back(run.Query());
            if (item.m_bExact) {
                run = item;
                continue;
            }
            parts.push_back(item.Query());
            run = CRegexPiece::Empty();
        }
        if (!holding)
            return run;
        parts.push_back(run.Query());
        return CRegexPiece::Holding(CKeyQuery::All(std::move(parts)));
    }

    // One unit (or a pair) as written: itself when it stands for itself alone.
    CRegexPiece Literal(std::u16string units)
    {
        for (const char16_t u : units)
            if (m_variants(u) != std::u16string(1, u))
                return CRegexPiece::Unknown();
        return CRegexPiece::Texts({std::move(units)});
    }

    // The units of the code point at m_at (a pair is two), taken.
    std::u16string TakeCodePoint()
    {
        const size_t units = IsHigh(m_text[m_at]) && IsLow(Next()) ? 2 : 1;
        std::u16string out(m_text.substr(m_at, units));
        m_at += units;
        return out;
    }

    CRegexPiece Atom()
    {
        const char16_t u = m_text[m_at];
        switch (u) {
        case u'(':
            return Group();
        case u'[':
            return Class();
        case u'\\':
            return Escape();
        case u'.':
            ++m_at;
            return CRegexPiece::Unknown();
        case u'^':
        case u'$':
            ++m_at;
            return CRegexPiece::Empty();
        case u'*':
        case u'+':
        case u'?':
        case u'{':
            return Fail();  // a quantifier of nothing, or a brace PCRE2 may read either way
        default:
            return Literal(TakeCodePoint());
        }
    }

    // "(...)", "(?:...)", "(?>...)", "(?|...)", named groups, look-around (matching no text)
    // and comments; anything else starting "(?" or "(*" is given up on.
    CRegexPiece Group()
    {
        ++m_at;
        bool assertion = false;
        if (At(u'*'))
            return Fail();
        if (At(u'?')) {
            const char16_t c = Next();
            if (c == u':' || c == u'>' || c == u'|') {
                m_at += 2;
            } else if (c == u'=' || c == u'!') {
                m_at += 2;
                assertion = true;
            } else if (c == u'<' && (Next(2) == u'=' || Next(2) == u'!')) {
                m_at += 3;
                assertion = true;
            } else if (c == u'#') {
                const size_t close = m_text.find(u')', m_at);
                if (close == std::u16string_view::npos)
                    return Fail();
                m_at = close + 1;
                return CRegexPiece::Empty();
            } else if (!SkipGroupName()) {
                return Fail();
            }
        }
        const CRegexPiece inner = Alternatives();
        if (m_bFailed || !At(u')'))
            return Fail();
        ++m_at;
        return assertion ? CRegexPiece::Empty() : inner;
    }

    // "?<name>", "?P<name>" or "?'name'" at m_at, taken.
    bool SkipGroupName()
    {
        size_t at = m_at + 1;
        if (at < m_text.size() && m_text[at] == u'P')
            ++at;
        if (at >= m_text.size() || (m_text[at] != u'<' && m_text[at] != u'\''))
            return false;
        const char16_t close = m_text[at] == u'<' ? u'>' : u'\'';
        ++at;
        const size_t first = at;
        while (at < m_text.size() && (IsAsciiAlnum(m_text[at]) || m_text[at] == u'_'))
            ++at;
        if (at == first || at >= m_text.size() || m_text[at] != close || IsDigit(m_text[first]))
            return false;
        m_at = at + 1;
        return true;
    }

    // "\x{HHH}" or "\xHH" (up to two digits) at m_at, past the "\x": the code point's units.
    bool HexCharacter(std::u16string& units)
    {
        uint32_t value = 0;
        if (At(u'{')) {
            ++m_at;
            size_t digits = 0;
            while (!End() && IsHex(m_text[m_at]) && digits < 8) {
                value = value * 16 + HexValue(m_text[m_at++]);
                ++digits;
            }
            if (digits == 0 || !At(u'}'))
                return false;
            ++m_at;
        } else {
            for (int i = 0; i < 2 && !End() && IsHex(m_text[m_at]); ++i)
                value = value * 16 + HexValue(m_text[m_at++]);
        }
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        units = UnitsOf(value);
        return true;
    }

    // An escape outside a class.
    CRegexPiece Escape()
    {
        if (m_at + 1 >= m_text.size())
            return Fail();
        const char16_t e = m_text[m_at + 1];
        if (e >= 0x80) {
            ++m_at;
            return Literal(TakeCodePoint());
        }
        m_at += 2;
        if (!IsAsciiAlnum(e))
            return Literal(std::u16string(1, e));
        if (e == u'x') {
            std::u16string units;
            return HexCharacter(units) ? Literal(units) : Fail();
        }
        if (std::u16string_view(u"bBAzZG").find(e) != std::u16string_view::npos)
            return CRegexPiece::Empty();  // an assertion: no text
        if (std::u16string_view(u"dDwWsShHvVRXCntrfea").find(e) != std::u16string_view::npos)
            return CRegexPiece::Unknown();
        if (e == u'p' || e == u'P') {
            if (At(u'{')) {
                const size_t close = m_text.find(u'}', m_at);
                if (close == std::u16string_view::npos)
                    return Fail();
                m_at = close + 1;
            } else if (!End()) {
                ++m_at;
            }
            return CRegexPiece::Unknown();
        }
        if (IsDigit(e)) {  // a back reference or an octal character: some text
            while (!End() && IsDigit(m_text[m_at]))
                ++m_at;
            return CRegexPiece::Unknown();
        }
        return Fail();  // \Q, \E, \K, \g, \k, \c, \o, \N and the like
    }

    // One member of a class at m_at: its units, or empty for one that is not a character
    // listed as it is (an escape class, a special character). False where the class is
    // given up on.
    bool ClassMember(std::u16string& units)
    {
        units.clear();
        if (!At(u'\\')) {
            if (At(u'[') && (Next() == u':' || Next() == u'.' || Next() == u'='))
                return false;  // a POSIX class inside
            units = TakeCodePoint();
            return true;
        }
        if (m_at + 1 >= m_text.size())
            return false;
        const char16_t e = m_text[m_at + 1];
        if (e >= 0x80) {
            ++m_at;
            units = TakeCodePoint();
            return true;
        }
        m_at += 2;
        if (!IsAsciiAlnum(e)) {
            units.assign(1, e);
            return true;
        }
        if (e == u'x')
            return HexCharacter(units);
        if (e == u'p' || e == u'P') {
            if (At(u'{')) {
                const size_t close = m_text.find(u'}', m_at);
                if (close == std::u16string_view::npos)
                    return false;
                m_at = close + 1;
            } else if (!End()) {
                ++m_at;
            }
            return true;
        }
        if (std::u16string_view(u"dDwWsShHvVRXntrfeab").find(e) != std::u16string_view::npos)
            return true;
        if (IsDigit(e)) {
            while (!End() && IsDigit(m_text[m_at]))
                ++m_at;
            return true;
        }
        return false;
    }

    static char32_t CodePoint(const std::u16string& units)
    {
        if (units.size() == 1)
            return units[0];
        return 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
    }

    // The members of the range low-high (as written), when it is short and has no surrogate.
    static bool AddRange(const std::u16string& low, const std::u16string& high, std::vector<std::u16string>& members)
    {
        if (low.empty() || high.empty())
            return false;
        const char32_t first = CodePoint(low), last = CodePoint(high);
        if (last < first || last - first >= MOST_MEMBERS || (first <= 0xDFFF && last >= 0xD800))
            return false;
        for (char32_t c = first; c <= last; ++c)
            members.push_back(UnitsOf(c));
        return true;
    }

    // "[...]": its members when they are few single characters or short ranges of them, each
    // standing for itself; otherwise some unit.
    CRegexPiece Class()
    {
        ++m_at;
        bool listed = !At(u'^');  // "[^...]": every unit but some
        if (!listed)
            ++m_at;
        std::vector<std::u16string> members;
        for (bool first = true; first || !At(u']'); first = false) {
            std::u16string low, high;
            if (End() || !ClassMember(low))
                return Fail();
            if (!At(u'-') || Next() == u']' || Next() == u'\0') {
                listed = listed && !low.empty();
                members.push_back(low);
                continue;
            }
            ++m_at;
            if (!ClassMember(high))
                return Fail();
            listed = AddRange(low, high, members) && listed;
        }
        ++m_at;
        if (!listed || members.size() > MOST_MEMBERS)
            return CRegexPiece::Unknown();
        for (const std::u16string& m : members)
            for (const char16_t u : m)
                if (m_variants(u) != std::u16string(1, u))
                    return CRegexPiece::Unknown();
        return CRegexPiece::Texts(std::move(members));
    }

    // "{n}", "{n,}" or "{n,m}" at m_at (digits only): taken, with its bounds.
    bool Braces(size_t& least, bool& once)
    {
        size_t at = m_at + 1;
        auto number = [&](size_t& value) {
            const size_t first = at;
            value = 0;
            while (at < m_text.size() && IsDigit(m_text[at]) && at - first < 6)
                value = value * 10 + size_t(m_text[at++] - '0');
            return at > first;
        };
        size_t most = 0;
        if (!number(least))
            return false;
        bool bounded = true;
        if (at < m_text.size() && m_text[at] == u',') {
            ++at;
            bounded = number(most);
        } else {
            most = least;
        }
        if (at >= m_text.size() || m_text[at] != u'}')
            return false;
        m_at = at + 1;
        once = bounded && least <= 1 && most == 1;
        return true;
    }

    CRegexPiece Quantified(const CRegexPiece& atom)
    {
        if (m_bFailed || End())
            return atom;
        size_t least = 1;
        bool once = true;  // at most once
        switch (m_text[m_at]) {
        case u'*':
            least = 0;
            once = false;
            ++m_at;
            break;
        case u'+':
            once = false;
            ++m_at;
            break;
        case u'?':
            least = 0;
            ++m_at;
            break;
        case u'{':
            if (!Braces(least, once))
                return Fail();
            break;
        default:
            return atom;
        }
        if (At(u'?') || At(u'+'))
            ++m_at;  // lazy or possessive: the same texts
        if (At(u'*') || At(u'+') || At(u'?') || At(u'{'))
            return Fail();
        if (least == 0) {
            if (!once || !atom.m_bExact)
                return CRegexPiece::Unknown();
            std::vector<std::u16string> texts = atom.m_texts;
            texts.emplace_back();
            return CRegexPiece::Texts(std::move(texts));
        }
        if (least == 1 && once)
            return atom;
        return CRegexPiece::Holding(atom.Query());  // once or more: one copy at least
    }

    std::u16string_view m_text;
    const UnitVariants& m_variants;
    size_t m_at = 0;
    bool m_bFailed = false;
};

}  // namespace

CKeyQuery RegexQuery(std::u16string_view regex, const UnitVariants& variants)
{
    return CRegexReader(regex, variants).Read();
}
