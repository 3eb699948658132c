#pragma once
// A regular expression over UTF-16 names: PCRE2's 16-bit library, compiled by its JIT where
// the machine has one. Names that are not valid UTF-16 (escaped name bytes are lone
// surrogates) are searched all the same: a match never takes in an invalid unit.

#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_16;
struct pcre2_real_match_data_16;
struct pcre2_real_match_context_16;
struct pcre2_real_jit_stack_16;

class CNameRegex {
public:
    struct CBuild {
        std::unique_ptr<CNameRegex> m_pRegex;  // null when the pattern is not valid
        std::u16string m_strError;             // then: why, for the user
    };
    // ignoreCase: Unicode case folding, as the ignore-case option does it.
    static CBuild Compile(std::u16string_view pattern, bool ignoreCase);

    ~CNameRegex();
    CNameRegex(const CNameRegex&) = delete;
    CNameRegex& operator=(const CNameRegex&) = delete;

    // Whether the pattern matches anywhere in name. Keeps its match state in this object:
    // one thread at a time. A match that would need more than a bounded effort (a pattern
    // that backtracks without end) counts as no match, never as a hang.
    bool Search(std::u16string_view name) const { return First(name) != std::u16string_view::npos; }
    // Where the leftmost match starts; npos when there is none (or it was given up).
    size_t First(std::u16string_view subject) const;

private:
    CNameRegex() = default;

    pcre2_real_code_16* m_pCode = nullptr;
    pcre2_real_match_data_16* m_pData = nullptr;
    pcre2_real_match_context_16* m_pContext = nullptr;
    pcre2_real_jit_stack_16* m_pStack = nullptr;
    bool m_bJit = false;
};
