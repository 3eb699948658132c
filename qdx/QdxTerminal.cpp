/*
 * Makes names printable on a terminal by walking them one UTF-8 sequence at a time, and tells
 * whether a stream is one.
 */
#include "QdxTerminal.h"

#include "NameCodec.h"

#include <unistd.h>

#include <cstdint>

std::string TerminalBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        size_t length = DecodeUtf8Sequence(bytes.substr(i), cp);
        // cp is read only after a successful decode; a failed one consumes a single byte, so the
        // loop still advances.
        const bool shown = length != 0 && cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
        if (length == 0)
            length = 1;
        if (shown) {
            out.append(bytes.substr(i, length));
        } else {
            for (size_t k = 0; k < length; ++k) {
                // Top two bits first, then three and three: 0x1B becomes \033.
                const auto b = uint8_t(bytes[i + k]);
                out += '\\';
                out += char('0' + (b >> 6));
                out += char('0' + ((b >> 3) & 7));
                out += char('0' + (b & 7));
            }
        }
        i += length;
    }
    return out;
}


bool IsTerminal(FILE* stream)
{
    const int fd = fileno(stream);
    return fd >= 0 && ::isatty(fd);
}

