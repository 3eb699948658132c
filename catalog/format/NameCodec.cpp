#include "NameCodec.h"

namespace {
void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at s (0 when the lead byte does not start one),
// with its code point in cp. Rejects overlong forms, encoded surrogates and values
// beyond U+10FFFF.
size_t ValidSequence(const unsigned char* s, size_t left, char32_t& cp)
{
    const unsigned char b = s[0];
    size_t len;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < len)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}
}  // namespace

size_t DecodeUtf8Sequence(std::string_view bytes, char32_t& cp)
{
    if (bytes.empty())
        return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    if (s[0] < 0x80) {
        cp = s[0];
        return 1;
    }
    return ValidSequence(s, bytes.size(), cp);
}

bool AppendNativeName(std::string_view bytes, std::u16string& out)
{
    bool changed = false;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // Most names are ASCII without line breaks: widened in one pass into room made at once.
    const size_t at = out.size();
    out.resize(at + n);
    char16_t* wide = out.data() + at;
    size_t i = 0;
    for (; i < n && s[i] < 0x80 && s[i] != '\n' && s[i] != '\r'; ++i)
        wide[i] = char16_t(s[i]);
    out.resize(at + i);
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            if (b == '\n') {
                out += LF_PICTURE, changed = true;
            } else if (b == '\r') {
                out += CR_PICTURE, changed = true;
            } else {
                out += char16_t(b);
            }
            ++i;
            continue;
        }
        char32_t cp;
        if (size_t len = ValidSequence(s + i, n - i, cp)) {
            AppendCodePoint(out, cp);
            i += len;
        } else {
            out += char16_t(ESCAPE_BASE + b);
            ++i;
        }
    }
    return changed;
}

std::u16string DecodeNativeName(std::string_view bytes, bool* pChanged)
{
    std::u16string out;
    out.reserve(bytes.size());
    const bool changed = AppendNativeName(bytes, out);
    if (pChanged)
        *pChanged = changed;
    return out;
}

std::string EncodeNativeName(std::u16string_view text)
{
    std::string out;
    AppendEncodedNativeName(text, out);
    return out;
}

void AppendEncodedNativeName(std::u16string_view text, std::string& out)
{
    size_t i = 0;
    // Most names are ASCII: those units are copied as they are, without a look at the rest.
    const size_t at = out.size();
    out.resize(at + text.size());
    char* ascii = out.data() + at;
    for (; i < text.size() && text[i] < 0x80; ++i)
        ascii[i] = char(text[i]);
    out.resize(at + i);
    if (i == text.size())
        return;
    out.reserve(out.size() + (text.size() - i) * 3);
    for (; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            out += char(u);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= ESCAPE_BASE + 0x80 && u <= ESCAPE_BASE + 0xFF) {
            out += char(u - ESCAPE_BASE);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
}

void ReplaceLoneSurrogates(std::span<char16_t> text)
{
    // Replacing as we go changes no later verdict: a high surrogate is replaced only when no
    // low one follows it, and a replaced unit is no high surrogate either.
    const std::u16string_view view(text.data(), text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (IsLoneSurrogateAt(view, i))
            text[i] = REPLACEMENT_CHARACTER;
}
