#pragma once
// UTF-16 to the legacy "ANSI" code page of the exports: CP932 (the code page of a Japanese
// system) through the C library's iconv. A character CP932 lacks -
// also a lone surrogate such as an escaped name byte - becomes one "?".
//
// One encoder holds one iconv descriptor: use it from one thread at a time.

#include <string>
#include <string_view>

class CAnsiEncoder {
public:
    // Throws std::runtime_error when the C library has no CP932 converter.
    CAnsiEncoder();
    ~CAnsiEncoder();
    CAnsiEncoder(const CAnsiEncoder&) = delete;
    CAnsiEncoder& operator=(const CAnsiEncoder&) = delete;

    // Appends the CP932 bytes of text to out.
    void Append(std::u16string_view text, std::string& out);

private:
    void* m_cd;  // iconv_t
};
