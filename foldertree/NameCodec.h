#pragma once
// Conversion between Linux file names (bytes, usually UTF-8) and the UTF-16 names of the
// tree. Nothing is lost: a byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80 + byte and turns back into that byte.

#include <string>
#include <string_view>

inline constexpr char16_t ESCAPE_BASE = 0xDC00;  // byte b >= 0x80 is kept as ESCAPE_BASE + b
// The structure file cannot hold a line break inside a name; they are stored as the
// visible control pictures instead.
inline constexpr char16_t LF_PICTURE = 0x240A;
inline constexpr char16_t CR_PICTURE = 0x240D;

// Decodes a name read from the file system. *pChanged (if given) is set when a line break
// had to be replaced.
std::u16string DecodeNativeName(std::string_view bytes, bool* pChanged = nullptr);
// Appends the decoded name to out; returns whether a line break was replaced.
bool AppendNativeName(std::string_view bytes, std::u16string& out);

// Turns tree text back into bytes: escaped bytes are restored, the rest is UTF-8
// (an unpaired surrogate that is no escape becomes U+FFFD).
std::string EncodeNativeName(std::u16string_view text);

// UTF-8 text (such as a command-line argument) to UTF-16 by the same rules.
inline std::u16string Utf8ToUtf16(std::string_view bytes) { return DecodeNativeName(bytes); }
