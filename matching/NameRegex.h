#pragma once
// A regular expression over UTF-16 names: PCRE2's 16-bit library, compiled by its JIT where
// the machine has one. Names that are not valid UTF-16 (escaped name bytes are lone
// surrogates) are searched all the same: a match never takes in an invalid unit.

#include "ArchiveException.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_16;
struct pcre2_real_match_data_16;
struct pcre2_real_match_context_16;
struct pcre2_real_jit_stack_16;

// Why a search ended on a name its regular expression could not be tested on:
// "正規表現が複雑すぎます: " and the name, as stored.
std::u16string MatchErrorMessage(std::u16string_view name);

// A name the expression could not be tested on: PCRE2 gave up (its match, depth or heap
// limit) or failed. It is neither a match nor none, so a search that meets it ends with
// MatchErrorMessage instead of going on as if the name did not match; a catalog read whose
// reader meets it fails with that message (CReadFailure).
class CNameMatchError : public CReadFailure {
public:
    explicit CNameMatchError(std::u16string_view name) : CReadFailure(MatchErrorMessage(name)), m_strName(name) {}
    const std::u16string& Name() const { return m_strName; }

private:
    std::u16string m_strName;
};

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
    // The same expression for another thread: the compiled code (and its JIT code) shared,
    // as PCRE2 allows, the match data and the JIT stack its own.
    std::unique_ptr<CNameRegex> ForAnotherThread() const;
    CNameRegex& operator=(const CNameRegex&) = delete;

    // Whether the pattern matches anywhere in name. Keeps its match state in this object:
    // one thread at a time. A match that would need more than a bounded effort (a pattern
    // that backtracks without end) throws CNameMatchError, never hangs and never counts as
    // no match.
    bool Search(std::u16string_view name) const
    {
        size_t end = 0;
        return First(name, end) != std::u16string_view::npos;
    }
    // Where the leftmost match starts; npos when there is none (CNameMatchError when it was
    // given up). end: where it ends.
    size_t First(std::u16string_view subject, size_t& end) const;
    // For an expression with StartingUnits: the length of a match that starts where subject
    // does, npos when none does. Only tries there, so a caller that finds the places where
    // a match may start (a sieve of the starting units) tries nowhere else.
    size_t MatchAtStart(std::u16string_view subject) const;

    // Units every match holds as they are (PCRE2's first and last required code units),
    // none when case may be ignored anywhere in the expression: then a unit stands for
    // its other cases too, which PCRE2 does not list.
    std::u16string RequiredUnits() const { return m_strRequired; }
    // Units one of which starts every match, for an expression that is a list of words
    // (literal characters, classes of single characters, alternatives: as romaji's are),
    // then matched as that list; none for any other, and when case may be ignored.
    std::u16string StartingUnits() const { return m_strStarting; }
    // That list of words, sorted; empty for any other expression.
    const std::vector<std::u16string>& Words() const { return m_words; }

private:
    CNameRegex() = default;
    // The match data, the context with the limits and the JIT stack, for m_pCode.
    void MakeMatchState();

    std::shared_ptr<pcre2_real_code_16> m_pCode;  // only read once compiled: any thread
    pcre2_real_match_data_16* m_pData = nullptr;
    pcre2_real_match_context_16* m_pContext = nullptr;
    pcre2_real_jit_stack_16* m_pStack = nullptr;
    bool m_bJit = false;
    std::u16string m_strRequired;
    std::u16string m_strStarting;
    std::vector<std::u16string> m_words;  // sorted; empty when not a list of words
    struct CWordRange {
        char16_t first;  // the first unit of words [begin, end)
        size_t begin;
        size_t end;
    };
    std::vector<CWordRange> m_wordRanges;
};
