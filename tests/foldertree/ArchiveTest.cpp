// Text lines of the structure file: ReadLine and SkipLine follow one rule (LF ends a line,
// CR ends it and takes the next unit with it, a line stops after the limit and its rest is
// the next line, data that ends inside a line is a cut-off file), from memory and from a
// file read through a buffer smaller than the lines. A reader that skips names must land
// where a reader that keeps them lands, or every later field is read from the wrong place.

#include "Archive.h"
#include "ArchiveException.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// UTF-16LE bytes of text.
std::string Units(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t u : text) {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    return bytes;
}

// What reading lines of data gives: each line's units and the position after it, up to
// the first exception ("cut" then).
struct Reading {
    std::vector<std::u16string> lines;
    std::vector<uint64_t> ends;
    bool cut = false;
};

template <typename Read> Reading ReadAll(CArchive& ar, size_t count, Read read)
{
    Reading r;
    try {
        for (size_t i = 0; i < count; ++i) {
            r.lines.push_back(read(ar));
            r.ends.push_back(ar.Position());
        }
    } catch (const CArchiveException&) {
        r.cut = true;
    }
    return r;
}
}  // namespace

TEST(Archive, SkipLineEndsWhereReadLineEnds)
{
    constexpr size_t LIMIT = 5;
    const std::u16string longer(LIMIT * 2 + 1, u'x');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain lines", Units(u"ab\ncd\n\n")},
        {"CR takes the next unit", Units(u"ab\r\ncd\rXef\n")},
        {"exactly the limit, then LF", Units(u"abcde\n")},
        {"beyond the limit", Units(longer + u"\n")},
        {"CR right at the limit", Units(u"abcde\r\nz\n")},
        {"U+0A0D and U+0D0A are no line ends", Units(u"a\u0A0D\u0D0Ab\n")},
        {"cut inside a line", Units(u"abc")},
        {"cut after a CR", Units(u"ab\r")},
        {"odd byte at the end", Units(u"ab\n") + "x"},
        {"cut after the limit", Units(u"abcde")},
    };
    CTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        auto keep = [&](CArchive& ar) {
            char16_t buffer[LIMIT + 1];
            return std::u16string(buffer, ar.ReadLine(buffer, LIMIT));
        };
        auto skip = [&](CArchive& ar) {
            ar.SkipLine(LIMIT);
            return std::u16string();
        };
        CArchive kept(data);
        const Reading expected = ReadAll(kept, 8, keep);
        CArchive skipped(data);
        const Reading got = ReadAll(skipped, 8, skip);
        EXPECT_EQ(got.ends, expected.ends);
        EXPECT_EQ(got.cut, expected.cut);

        // Through a file and a buffer of three bytes, the lines straddle every refill.
        const std::string path = dir / "lines";
        WriteFileBytes(path, c.bytes);
        for (const bool skipping : {false, true}) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            CArchive file(fd, CArchive::load, path, 3);
            const Reading r = skipping ? ReadAll(file, 8, skip) : ReadAll(file, 8, keep);
            ::close(fd);
            EXPECT_EQ(r.ends, expected.ends) << (skipping ? "skip" : "read");
            EXPECT_EQ(r.cut, expected.cut) << (skipping ? "skip" : "read");
            if (!skipping)
                EXPECT_EQ(r.lines, expected.lines);
        }
    }
}
