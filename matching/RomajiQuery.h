#pragma once
// Romaji search: the text as typed in romaji ("shashin") becomes a regular expression
// (PCRE2 syntax) of the words it may spell - しゃしん, シャシン, 写真 - by C/Migemo and its
// dictionary, which the set-up builds from the SKK dictionary:
//   $QUORRIN_MIGEMO_DICT when set, else /usr/share/cmigemo/utf-8/migemo-dict.
// Without the dictionary the text is still found as kana (Migemo's romaji and kana tables
// beside it, or in /usr/share/cmigemo/utf-8), and the notice says so; without those tables
// too, as the text itself. Every character of the text is matched literally: nothing in it
// is taken as a regular expression.

#include <string>
#include <string_view>

#include <memory>

struct CRomajiQuery {
    std::u16string m_strRegex;
    std::u16string m_strNotice;  // for the user, once: what the search could not use
};

struct _migemo;

// Migemo with what it could read (the dictionary, or the kana tables only, or nothing),
// read once when made: reading the dictionary takes far longer than a search's walk, so
// the viewer keeps one for all its romaji searches. One thread at a time.
class CRomajiDictionary {
public:
    CRomajiDictionary();
    ~CRomajiDictionary();
    CRomajiDictionary(const CRomajiDictionary&) = delete;
    CRomajiDictionary& operator=(const CRomajiDictionary&) = delete;

    CRomajiQuery ToRegex(std::u16string_view text);

private:
    struct CClose {
        void operator()(_migemo* m) const;
    };
    std::unique_ptr<_migemo, CClose> m_pMigemo;  // null: neither dictionary nor tables
    bool m_bDictionary = false;                  // the dictionary was read, not only the tables
    std::u16string m_strPath;                    // where it was looked for
};

// With a dictionary made for this one text.
CRomajiQuery RomajiToRegex(std::u16string_view text);

// Where the dictionary is looked for.
std::string MigemoDictionaryPath();
