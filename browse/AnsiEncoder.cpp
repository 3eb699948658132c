#include "AnsiEncoder.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little, "the UTF-16 text is handed to iconv as UTF-16LE");

CAnsiEncoder::CAnsiEncoder()
{
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    if (cd == iconv_t(-1))
        throw std::runtime_error("no CP932 converter in the C library");
    m_cd = cd;
}

CAnsiEncoder::~CAnsiEncoder() { iconv_close(iconv_t(m_cd)); }

void CAnsiEncoder::Append(std::u16string_view text, std::string& out)
{
    iconv_t cd = iconv_t(m_cd);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start for every text
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    // CP932 takes at most 2 bytes for one UTF-16 unit.
    const size_t start = out.size();
    out.resize(start + 2 * text.size() + 8);
    char* dst = out.data() + start;
    size_t dstLeft = out.size() - start;
    while (p < end) {
        char* src = reinterpret_cast<char*>(const_cast<char16_t*>(p));
        size_t srcLeft = size_t(end - p) * sizeof(char16_t);
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        p = reinterpret_cast<const char16_t*>(src);
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {  // cannot happen with 2 bytes a unit; grow anyway
            const size_t used = size_t(dst - out.data());
            out.resize(out.size() * 2 + 16);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // EILSEQ (no CP932 form, or a lone surrogate) or EINVAL (a high surrogate at the
        // end): one "?" for the code point, then go on after it.
        if (dstLeft == 0) {
            const size_t used = size_t(dst - out.data());
            out.resize(out.size() + 16);
            dst = out.data() + used;
            dstLeft = out.size() - used;
        }
        *dst++ = '?';
        --dstLeft;
        const char16_t u = *p++;
        if (u >= 0xD800 && u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            ++p;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(size_t(dst - out.data()));
}
