#include "NameRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {
// Names are short (at most a few hundred units; a run of names some Ki): these are far
// more than any sane pattern needs there, and a bound on one that backtracks without end
// (met within milliseconds by the JIT). Meeting one is an error of the search, never "no
// match".
constexpr uint32_t MATCH_LIMIT = 10'000'000;
constexpr uint32_t HEAP_LIMIT_KIB = 4 * 1024;  // the interpreter's backtracking memory
constexpr size_t JIT_STACK_START = size_t{32} * 1024;
constexpr size_t JIT_STACK_MAX = size_t{1024} * 1024;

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

// The words an expression made only of literal characters, escaped ASCII, classes of
// single members and non-capturing groups of alternatives matches, as romaji expressions
// are: "(?:写真|シャシ[ンノ])" is 写真, シャシン, シャシノ. Anything else (a quantifier, a dot, a
// range, an escape class, an empty alternative), or more than MOST words, gives none: the
// reading would have to know PCRE2 as PCRE2 does.
class CWordReader {
public:
    static constexpr size_t MOST = 256;

    explicit CWordReader(std::u16string_view pattern) : m_text(pattern) {}

    std::vector<std::u16string> Read()
    {
        std::vector<std::u16string> words;
        if (!Alternatives(words) || m_at != m_text.size())
            return {};
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        return words;
    }

private:
    using Words = std::vector<std::u16string>;

    static bool IsSyntax(char16_t u)
    {
        return std::u16string_view(u".^$|()[]{}*+?\\").find(u) != std::u16string_view::npos;
    }
    static bool IsAsciiAlnum(char16_t u)
    {
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }
    bool At(char16_t u) const { return m_at < m_text.size() && m_text[m_at] == u; }

    // Alternatives up to a ")" or the end, each one's words after the others.
    bool Alternatives(Words& words)
    {
        for (;;) {
            Words one;
            if (!Sequence(one) || words.size() + one.size() > MOST)
                return false;
            words.insert(words.end(), one.begin(), one.end());
            if (!At(u'|'))
                return true;
            ++m_at;
        }
    }
    // One alternative: every word of each item after every word so far.
    bool Sequence(Words& words)
    {
        if (m_at == m_text.size() || At(u'|') || At(u')'))
            return false;  // empty: would match nothing, anywhere
        words = {u""};
        while (m_at < m_text.size() && !At(u'|') && !At(u')')) {
            Words item;
            if (!Item(item))
                return false;
            if (m_at < m_text.size() && std::u16string_view(u"*+?{").find(m_text[m_at]) != std::u16string_view::npos)
                return false;  // a quantifier: the item may be missing or repeat
            if (words.size() * item.size() > MOST)
                return false;
            Words longer;
            for (const std::u16string& word : words)
                for (const std::u16string& next : item)
                    longer.push_back(word + next);
            words = std::move(longer);
        }
        return true;
    }
    bool Item(Words& words)
    {
        const char16_t u = m_text[m_at];
        if (u == u'(') {
            if (m_text.substr(m_at, 3) != u"(?:")
                return false;
            m_at += 3;
            if (!Alternatives(words) || !At(u')'))
                return false;
            ++m_at;
            return true;
        }
        if (u == u'[')
            return Class(words);
        std::u16string character;
        if ((u != u'\\' && IsSyntax(u)) || !Literal(character))
            return false;
        words.push_back(character);
        return true;
    }
    // "[...]" of single members, none of them "^" first or a range.
    bool Class(Words& words)
    {
        ++m_at;
        if (At(u'^') || At(u']'))
            return false;
        while (m_at < m_text.size() && !At(u']')) {
            std::u16string character;
            if (At(u'[') || At(u'-') || !Literal(character))
                return false;
            words.push_back(character);
        }
        if (!At(u']'))
            return false;
        ++m_at;
        return true;
    }
    // One character, escaped ("\\(", "\\x1F") or not: its units (a pair is two).
    bool Literal(std::u16string& character)
    {
        if (!At(u'\\')) {
            const char16_t unit = m_text[m_at];
            const bool pair = unit >= 0xD800 && unit <= 0xDBFF && m_at + 1 < m_text.size() &&
                              m_text[m_at + 1] >= 0xDC00 && m_text[m_at + 1] <= 0xDFFF;
            if (unit >= 0xD800 && unit <= 0xDFFF && !pair)
                return false;
            character = m_text.substr(m_at, pair ? 2 : 1);
            m_at += character.size();
            return true;
        }
        if (m_at + 1 >= m_text.size())
            return false;
        const char16_t e = m_text[m_at + 1];
        if (e < 0x80 && !IsAsciiAlnum(e)) {
            character.assign(1, e);
            m_at += 2;
            return true;
        }
        if (e == u'x' && m_at + 3 < m_text.size() && IsHex(m_text[m_at + 2]) && IsHex(m_text[m_at + 3])) {
            character.assign(1, char16_t(HexValue(m_text[m_at + 2]) * 16 + HexValue(m_text[m_at + 3])));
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
    pcre2_code* compiled =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &code, &offset, nullptr);
    if (!compiled)
        return {nullptr, ErrorText(code, offset)};
    std::unique_ptr<CNameRegex> regex(new CNameRegex);
    regex->m_pCode.reset(compiled, pcre2_code_free);
    regex->m_bJit = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0;
    if (!ignoreCase && !MayIgnoreCase(pattern)) {
        regex->m_strRequired = RequiredCodeUnits(compiled);
        regex->m_words = CWordReader(pattern).Read();
        // Sorted: the words with one first unit lie together.
        for (size_t w = 0; w < regex->m_words.size(); ++w) {
            const char16_t first = regex->m_words[w][0];
            if (regex->m_wordRanges.empty() || regex->m_wordRanges.back().first != first) {
                regex->m_strStarting += first;
                regex->m_wordRanges.push_back({first, w, w});
            }
            regex->m_wordRanges.back().end = w + 1;
        }
    }
    regex->MakeMatchState();
    return {std::move(regex), {}};
}

void CNameRegex::MakeMatchState()
{
    m_pData = pcre2_match_data_create_from_pattern(m_pCode.get(), nullptr);
    m_pContext = pcre2_match_context_create(nullptr);
    if (!m_pData || !m_pContext)
        throw std::bad_alloc();
    pcre2_set_match_limit(m_pContext, MATCH_LIMIT);
    pcre2_set_heap_limit(m_pContext, HEAP_LIMIT_KIB);
    if (m_bJit) {
        m_pStack = pcre2_jit_stack_create(JIT_STACK_START, JIT_STACK_MAX, nullptr);
        if (m_pStack)
            pcre2_jit_stack_assign(m_pContext, nullptr, m_pStack);
    }
}

std::unique_ptr<CNameRegex> CNameRegex::ForAnotherThread() const
{
    std::unique_ptr<CNameRegex> copy(new CNameRegex);
    copy->m_pCode = m_pCode;
    copy->m_bJit = m_bJit;
    copy->m_strRequired = m_strRequired;
    copy->m_strStarting = m_strStarting;
    copy->m_words = m_words;
    copy->m_wordRanges = m_wordRanges;
    copy->MakeMatchState();
    return copy;
}

CNameRegex::~CNameRegex()
{
    pcre2_jit_stack_free(m_pStack);
    pcre2_match_context_free(m_pContext);
    pcre2_match_data_free(m_pData);
}

namespace {
// Where the match of code in text starts and ends; npos when there is none.
size_t Run(pcre2_code* code, bool jit, std::u16string_view text, pcre2_match_data* data, pcre2_match_context* context,
           size_t& end)
{
    static const char16_t nothing[1] = {0};
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? nothing : text.data());
    const int rc = jit ? pcre2_jit_match(code, subject, text.size(), 0, 0, data, context)
                       : pcre2_match(code, subject, text.size(), 0, 0, data, context);
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::u16string_view::npos;
    if (rc < 0)
        throw CNameMatchError(text);  // a limit, or any other failure: no answer for this name
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    end = size_t(ovector[1]);
    return size_t(ovector[0]);
}
}  // namespace

size_t CNameRegex::First(std::u16string_view name, size_t& end) const
{
    return Run(m_pCode.get(), m_bJit, name, m_pData, m_pContext, end);
}

size_t CNameRegex::MatchAtStart(std::u16string_view subject) const
{
    // The shortest word there: the likeliest to end inside the name it starts in.
    if (subject.empty())
        return std::u16string_view::npos;
    size_t shortest = std::u16string_view::npos;
    for (const CWordRange& range : m_wordRanges) {
        if (range.first != subject[0])
            continue;
        for (size_t w = range.begin; w < range.end; ++w) {
            const std::u16string& word = m_words[w];
            if (word.size() < shortest && word.size() <= subject.size() &&
                std::equal(word.begin() + 1, word.end(), subject.begin() + 1))
                shortest = word.size();
        }
        break;
    }
    return shortest;
}

std::u16string MatchErrorMessage(std::u16string_view name)
{
    return u"正規表現が複雑すぎます: " + std::u16string(name);
}
