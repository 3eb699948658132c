#include "NameRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <new>
#include <string>

namespace {
// Enough for any sane pattern over a name of at most 64 Ki units, and a bound on a bad one.
constexpr uint32_t MATCH_LIMIT = 1'000'000;
constexpr size_t JIT_STACK_START = 32 * 1024;
constexpr size_t JIT_STACK_MAX = 1024 * 1024;

std::u16string ErrorText(int code, size_t offset)
{
    PCRE2_UCHAR16 message[256];
    std::u16string text = u"正規表現が正しくありません";
    if (pcre2_get_error_message(code, message, sizeof message / sizeof message[0]) > 0) {
        text += u" (";
        text += std::u16string(reinterpret_cast<const char16_t*>(message));
        text += u", ";
        const std::string at = std::to_string(offset + 1);
        text.append(at.begin(), at.end());
        text += u" 文字目)";
    }
    text += u"。";
    return text;
}
// Whether an option setting in the expression, "(?i)" or "(?i:...)", may turn on ignoring
// case. Any "(?" group whose head holds an "i" counts (a named group too): a sieve the
// more or less is only speed.
bool MayIgnoreCase(std::u16string_view pattern)
{
    for (size_t at = pattern.find(u"(?"); at != std::u16string_view::npos; at = pattern.find(u"(?", at + 2)) {
        for (size_t k = at + 2; k < pattern.size() && pattern[k] != u':' && pattern[k] != u')'; ++k)
            if (pattern[k] == u'i')
                return true;
    }
    return false;
}

// The units that may start a match of an expression made only of literal characters,
// escaped ASCII, classes of single members and non-capturing groups of alternatives, as
// romaji expressions are: "(?:写真|シャシ[ンノ]|shashin)" gives 写, シ, s. Anything else
// (a quantifier, a dot, a range, an escape class, an empty alternative) gives none: the
// reading would have to know PCRE2 as PCRE2 does.
class CStartReader {
public:
    explicit CStartReader(std::u16string_view pattern) : m_text(pattern) {}

    std::u16string Read()
    {
        std::u16string units;
        if (!Alternatives(units) || m_at != m_text.size())
            return {};
        return units;
    }

private:
    static bool IsSyntax(char16_t u) { return std::u16string_view(u".^$|()[]{}*+?\\").find(u) != std::u16string_view::npos; }
    static bool IsAsciiAlnum(char16_t u)
    {
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }
    static void Add(std::u16string& units, char16_t u)
    {
        if (units.find(u) == std::u16string::npos)
            units += u;
    }
    bool At(char16_t u) const { return m_at < m_text.size() && m_text[m_at] == u; }

    // Alternatives up to a ")" or the end: the first units of each.
    bool Alternatives(std::u16string& units)
    {
        for (;;) {
            if (!Sequence(units))
                return false;
            if (!At(u'|'))
                return true;
            ++m_at;
        }
    }
    // One alternative: its first item gives its first units; the rest is only read through.
    bool Sequence(std::u16string& units)
    {
        if (m_at == m_text.size() || At(u'|') || At(u')'))
            return false;  // empty: would match nothing, anywhere
        std::u16string ignored;
        for (bool first = true; m_at < m_text.size() && !At(u'|') && !At(u')'); first = false) {
            if (!Item(first ? units : ignored))
                return false;
            if (m_at < m_text.size() && std::u16string_view(u"*+?{").find(m_text[m_at]) != std::u16string_view::npos)
                return false;  // a quantifier: the item may be missing or repeat
        }
        return true;
    }
    bool Item(std::u16string& units)
    {
        const char16_t u = m_text[m_at];
        if (u == u'(') {
            if (m_text.substr(m_at, 3) != u"(?:")
                return false;
            m_at += 3;
            if (!Alternatives(units) || !At(u')'))
                return false;
            ++m_at;
            return true;
        }
        if (u == u'[')
            return Class(units);
        if (u == u'\\' || !IsSyntax(u)) {
            char16_t unit = 0;
            if (!Literal(unit))
                return false;
            Add(units, unit);
            return true;
        }
        return false;
    }
    // "[...]" of single members, none of them "^" first or a range.
    bool Class(std::u16string& units)
    {
        ++m_at;
        if (At(u'^') || At(u']'))
            return false;
        while (m_at < m_text.size() && !At(u']')) {
            if (At(u'[') || At(u'-'))
                return false;
            char16_t unit = 0;
            if (!Literal(unit))
                return false;
            Add(units, unit);
        }
        if (!At(u']'))
            return false;
        ++m_at;
        return true;
    }
    // One character, escaped ("\(", "\x1F") or not; its first unit (a pair's first half).
    bool Literal(char16_t& unit)
    {
        if (!At(u'\\')) {
            unit = m_text[m_at];
            const bool pair = unit >= 0xD800 && unit <= 0xDBFF && m_at + 1 < m_text.size() &&
                              m_text[m_at + 1] >= 0xDC00 && m_text[m_at + 1] <= 0xDFFF;
            m_at += pair ? 2 : 1;
            return !(unit >= 0xD800 && unit <= 0xDFFF) || pair;
        }
        if (m_at + 1 >= m_text.size())
            return false;
        const char16_t e = m_text[m_at + 1];
        if (e < 0x80 && !IsAsciiAlnum(e)) {
            unit = e;
            m_at += 2;
            return true;
        }
        if (e == u'x' && m_at + 3 < m_text.size() && IsHex(m_text[m_at + 2]) && IsHex(m_text[m_at + 3])) {
            unit = char16_t(HexValue(m_text[m_at + 2]) * 16 + HexValue(m_text[m_at + 3]));
            m_at += 4;
            return true;
        }
        return false;
    }
    static bool IsHex(char16_t u) { return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f'); }
    static int HexValue(char16_t u) { return u <= '9' ? u - '0' : (u | 0x20) - 'a' + 10; }

    std::u16string_view m_text;
    size_t m_at = 0;
};

std::u16string RequiredCodeUnits(const pcre2_code* code)
{
    std::u16string units;
    uint32_t type = 0, unit = 0;
    if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0)
        units += char16_t(unit);
    if (pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(code, PCRE2_INFO_LASTCODEUNIT, &unit) == 0)
        units += char16_t(unit);
    return units;
}
}  // namespace

CNameRegex::CBuild CNameRegex::Compile(std::u16string_view pattern, bool ignoreCase)
{
    // UCP: \w, \d and \b know letters and digits beyond ASCII, as names hold them.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (ignoreCase)
        options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                         &code, &offset, nullptr);
    if (!compiled)
        return {nullptr, ErrorText(code, offset)};
    std::unique_ptr<CNameRegex> regex(new CNameRegex);
    regex->m_pCode = compiled;
    if (!ignoreCase && !MayIgnoreCase(pattern)) {
        regex->m_strRequired = RequiredCodeUnits(compiled);
        regex->m_strStarting = CStartReader(pattern).Read();
    }
    if (!regex->m_strStarting.empty()) {
        // Anchoring at match time would leave the JIT for the interpreter: a second code.
        regex->m_pAnchored = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                           options | PCRE2_ANCHORED, &code, &offset, nullptr);
        if (!regex->m_pAnchored)
            regex->m_strStarting.clear();
        else
            regex->m_bAnchoredJit = pcre2_jit_compile(regex->m_pAnchored, PCRE2_JIT_COMPLETE) == 0;
    }
    regex->m_bJit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
    regex->m_pData = pcre2_match_data_create_from_pattern(compiled, nullptr);
    regex->m_pContext = pcre2_match_context_create(nullptr);
    if (!regex->m_pData || !regex->m_pContext)
        throw std::bad_alloc();
    pcre2_set_match_limit(regex->m_pContext, MATCH_LIMIT);
    if (regex->m_bJit) {
        regex->m_pStack = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
        if (regex->m_pStack)
            pcre2_jit_stack_assign(regex->m_pContext, nullptr, regex->m_pStack);
    }
    return {std::move(regex), {}};
}

CNameRegex::~CNameRegex()
{
    pcre2_jit_stack_free(m_pStack);
    pcre2_match_context_free(m_pContext);
    pcre2_match_data_free(m_pData);
    pcre2_code_free(m_pAnchored);
    pcre2_code_free(m_pCode);
}

namespace {
// Where the match of code in text starts and ends; npos when there is none.
size_t Run(pcre2_code* code, bool jit, std::u16string_view text, pcre2_match_data* data,
           pcre2_match_context* context, size_t& end)
{
    static const char16_t nothing[1] = {0};
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? nothing : text.data());
    const int rc = jit ? pcre2_jit_match(code, subject, text.size(), 0, 0, data, context)
                       : pcre2_match(code, subject, text.size(), 0, 0, data, context);
    if (rc < 0)
        return std::u16string_view::npos;  // no match, and a match given up (limits), alike
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    end = size_t(ovector[1]);
    return size_t(ovector[0]);
}
}  // namespace

size_t CNameRegex::First(std::u16string_view name, size_t& end) const
{
    return Run(m_pCode, m_bJit, name, m_pData, m_pContext, end);
}

size_t CNameRegex::MatchAtStart(std::u16string_view subject) const
{
    size_t end = 0;
    return Run(m_pAnchored, m_bAnchoredJit, subject, m_pData, m_pContext, end) == 0 ? end
                                                                                     : std::u16string_view::npos;
}
