#pragma once
// Conversion between Linux file names (bytes, usually UTF-8) and the UTF-16 names of the
// tree. Nothing is lost: a byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80 + byte and turns back into that byte.

#include <span>
#include <string>
#include <string_view>

inline constexpr char16_t ESCAPE_BASE = 0xDC00;  // byte b >= 0x80 is kept as ESCAPE_BASE + b
// The catalog cannot hold a line break inside a name; they are stored as the
// visible control pictures instead.
inline constexpr char16_t LF_PICTURE = 0x240A;
inline constexpr char16_t CR_PICTURE = 0x240D;
inline constexpr char16_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes a name read from the file system. *pChanged (if given) is set when a line break
// had to be replaced.
std::u16string DecodeNativeName(std::string_view bytes, bool* pChanged = nullptr);
// Appends the decoded name to out; returns whether a line break was replaced.
bool AppendNativeName(std::string_view bytes, std::u16string& out);

// Turns tree text back into bytes: escaped bytes are restored, the rest is UTF-8
// (an unpaired surrogate that is no escape becomes U+FFFD).
std::string EncodeNativeName(std::u16string_view text);
// The same, appended to out (for callers that join many names into one buffer).
void AppendEncodedNativeName(std::u16string_view text, std::string& out);

// The code point of the UTF-8 sequence at the start of bytes, and its length; 0 when the
// bytes do not start with a valid sequence (by the same rules the decoder keeps bytes by).
size_t DecodeUtf8Sequence(std::string_view bytes, char32_t& cp);

// UTF-8 text (such as a command-line argument) to UTF-16 by the same rules.
inline std::u16string Utf8ToUtf16(std::string_view bytes) { return DecodeNativeName(bytes); }

// Whether text[i] is a surrogate without its partner (an escaped name byte is one). Such a
// unit makes the text invalid UTF-16 for any other program.
inline bool IsLoneSurrogateAt(std::u16string_view text, size_t i)
{
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF)
        return i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF;
    if (u >= 0xDC00 && u <= 0xDFFF)
        return i == 0 || text[i - 1] < 0xD800 || text[i - 1] > 0xDBFF;
    return false;
}

// Puts U+FFFD in place of every lone surrogate, for text that leaves the program as UTF-16
// (export files, the clipboard). The tree keeps its names as they are.
void ReplaceLoneSurrogates(std::span<char16_t> text);
