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
    pcre2_code_free(m_pCode);
}

size_t CNameRegex::First(std::u16string_view name) const
{
    static const char16_t nothing[1] = {0};
    const auto subject = reinterpret_cast<PCRE2_SPTR>(name.empty() ? nothing : name.data());
    const int rc = m_bJit ? pcre2_jit_match(m_pCode, subject, name.size(), 0, 0, m_pData, m_pContext)
                          : pcre2_match(m_pCode, subject, name.size(), 0, 0, m_pData, m_pContext);
    if (rc < 0)
        return std::u16string_view::npos;  // no match, and a match given up (limits), alike
    return size_t(pcre2_get_ovector_pointer(m_pData)[0]);
}
