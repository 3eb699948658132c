/*
 * Turns typed text into a PCRE2 expression of the words it may spell, with C/Migemo doing the
 * lookup. The constructor opens Migemo on the full dictionary or, failing that, on the kana
 * tables, then installs two character callbacks and the PCRE2 spelling of the operators. ToRegex
 * sends the text through that object as UTF-8 and brings the answer back as UTF-16. When there is
 * no Migemo object, or it answers nothing, the escaped text itself becomes the expression.
 */
#include "RomajiQuery.h"

#include "NameCodec.h"

#include <migemo.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
constexpr const char* DEFAULT_DICTIONARY = "/usr/share/cmigemo/utf-8/migemo-dict";
constexpr const char* DEFAULT_TABLES = "/usr/share/cmigemo/utf-8";

// An empty file counts as none, so a dictionary without content leads to the fallback.
bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// "/a/b" gives "/a"; a bare name gives ".", so the tables are then sought in the current
// directory.
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Migemo reads the query and writes the expression through these: UTF-8 both ways, and
// every ASCII character that is not a letter or digit escaped, so the text stays literal
// in PCRE2 (Migemo's own escaping is for other syntaxes).
int Utf8ToCode(const unsigned char* in, unsigned int* out)
{
    char32_t c;
    const char* bytes = reinterpret_cast<const char*>(in);
    // strnlen stops at the terminating NUL, so a sequence cut short at the end of the query is not
    // read past it; 4 bytes is the longest UTF-8 sequence.
    const size_t length = DecodeUtf8Sequence(std::string_view(bytes, ::strnlen(bytes, 4)), c);
    // A byte that does not decode goes through as its own value, and 1 is returned so that the
    // reader still moves on.
    if (length == 0) {
        *out = in[0];
        return 1;
    }
    *out = unsigned(c);
    return int(length);
}

int CodeToPcre(unsigned int code, unsigned char* out)
{
    unsigned char buffer[16];
    // With a null out the bytes go to the local buffer and just their count reaches the caller.
    unsigned char* o = out ? out : buffer;
    int n = 0;
    if (code < 0x80) {
        const bool plain = (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
        // Written with two hex digits, so a digit that follows is not read as part of the number:
        // a tab becomes \x09.
        if (code < 0x20) {  // a control character: by its number
            const char* hex = "0123456789ABCDEF";
            for (const char ch : {'\\', 'x', hex[code >> 4], hex[code & 15]})
                o[n++] = static_cast<unsigned char>(ch);
            return n;
        }
        if (!plain)
            o[n++] = '\\';
        o[n++] = static_cast<unsigned char>(code);
        return n;
    }
    // The lead byte comes first, then six bits a byte; the last byte is added below for all three
    // lengths. U+3042 gives E3 81 82.
    if (code < 0x800) {
        o[n++] = static_cast<unsigned char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        o[n++] = static_cast<unsigned char>(0xE0 | (code >> 12));
        o[n++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    } else {
        o[n++] = static_cast<unsigned char>(0xF0 | (code >> 18));
        o[n++] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
        o[n++] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    }
    o[n++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return n;
}

// Migemo with the dictionary, or with the kana tables only (withDictionary false); null
// when neither can be had.
migemo* OpenMigemo(const std::string& dictionary, bool& withDictionary)
{
    withDictionary = false;
    if (IsFile(dictionary)) {
        migemo* m = migemo_open(dictionary.c_str());
        if (m && migemo_is_enable(m)) {
            withDictionary = true;
            return m;
        }
        // Without a usable dictionary this object is of no use: it is closed, and the fallback
        // below opens another.
        if (m)
            migemo_close(m);
    }
    std::string tables = DirectoryOf(dictionary);
    // roma2hira.dat decides for all four tables: they are loaded from the folder where it is
    // found.
    if (!IsFile(tables + "/roma2hira.dat"))
        tables = DEFAULT_TABLES;
    if (!IsFile(tables + "/roma2hira.dat"))
        return nullptr;
    migemo* m = migemo_open(nullptr);
    if (!m)
        return nullptr;
    migemo_load(m, MIGEMO_DICTID_ROMA2HIRA, (tables + "/roma2hira.dat").c_str());
    migemo_load(m, MIGEMO_DICTID_HIRA2KATA, (tables + "/hira2kata.dat").c_str());
    migemo_load(m, MIGEMO_DICTID_HAN2ZEN, (tables + "/han2zen.dat").c_str());
    migemo_load(m, MIGEMO_DICTID_ZEN2HAN, (tables + "/zen2han.dat").c_str());
    return m;
}

// In PCRE2 a backslash before an ASCII character that is no letter or digit makes it literal,
// while before a letter or digit it may start an escape, so those stay bare: "a.b1" becomes
// "a\.b1".
std::u16string EscapedLiterally(std::u16string_view text)
{
    std::u16string regex;
    for (const char16_t u : text) {
        if (u < 0x80 && !((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')))
            regex += u'\\';
        regex += u;
    }
    return regex;
}
}  // namespace

// A variable set to an empty value counts as unset.
std::string MigemoDictionaryPath()
{
    const char* set = std::getenv("QUORRIN_MIGEMO_DICT");
    return set && *set ? std::string(set) : std::string(DEFAULT_DICTIONARY);
}

void CRomajiDictionary::CClose::operator()(_migemo* m) const { migemo_close(m); }

CRomajiDictionary::CRomajiDictionary()
{
    const std::string dictionary = MigemoDictionaryPath();
    m_strPath = Utf8ToUtf16(dictionary);
    m_pMigemo.reset(OpenMigemo(dictionary, m_bDictionary));
    if (migemo* m = m_pMigemo.get()) {
        migemo_setproc_char2int(m, Utf8ToCode);
        migemo_setproc_int2char(m, CodeToPcre);
        // Groups are opened with "(?:" so that they capture nothing, and the newline operator is
        // empty so that nothing is put between the characters of a word.
        migemo_set_operator(m, MIGEMO_OPINDEX_OR, reinterpret_cast<const unsigned char*>("|"));
        migemo_set_operator(m, MIGEMO_OPINDEX_NEST_IN, reinterpret_cast<const unsigned char*>("(?:"));
        migemo_set_operator(m, MIGEMO_OPINDEX_NEST_OUT, reinterpret_cast<const unsigned char*>(")"));
        migemo_set_operator(m, MIGEMO_OPINDEX_SELECT_IN, reinterpret_cast<const unsigned char*>("["));
        migemo_set_operator(m, MIGEMO_OPINDEX_SELECT_OUT, reinterpret_cast<const unsigned char*>("]"));
        migemo_set_operator(m, MIGEMO_OPINDEX_NEWLINE, reinterpret_cast<const unsigned char*>(""));
    }
}

CRomajiDictionary::~CRomajiDictionary() = default;

CRomajiQuery CRomajiDictionary::ToRegex(std::u16string_view text)
{
    // Migemo reads a C string: a text with a NUL in it is searched as it is.
    if (!m_pMigemo || text.find(u'\0') != std::u16string_view::npos)
        return {EscapedLiterally(text),
                u"ローマ字の辞書 (" + m_strPath + u") と変換表が見つかりません。入力した文字のまま検索します。"};
    const std::string query = EncodeNativeName(text);
    unsigned char* answer = migemo_query(m_pMigemo.get(), reinterpret_cast<const unsigned char*>(query.c_str()));
    CRomajiQuery result;
    if (answer) {
        result.m_strRegex = Utf8ToUtf16(reinterpret_cast<const char*>(answer));
        // The answer is Migemo's memory: it is copied into m_strRegex first, then handed back.
        migemo_release(m_pMigemo.get(), answer);
    }
    // Reached for a null answer as well as an empty one. An empty expression would match at the
    // start of any name.
    if (result.m_strRegex.empty())
        result.m_strRegex = EscapedLiterally(text);
    if (!m_bDictionary)
        result.m_strNotice =
            u"ローマ字の辞書 (" + m_strPath + u") が見つかりません。ローマ字はひらがなとカタカナとしてだけ検索します。";
    return result;
}

CRomajiQuery RomajiToRegex(std::u16string_view text)
{
    CRomajiDictionary dictionary;
    return dictionary.ToRegex(text);
}
