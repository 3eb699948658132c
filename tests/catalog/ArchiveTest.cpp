// Text lines of the catalog: ReadLine and SkipLine follow one rule (LF ends a line,
// CR ends it and takes the next unit with it, a line stops after the limit and its rest is
// the next line, a line of exactly the limit is followed by its own line end, data that ends inside a line is a cut-off
// file), from memory and from a file read through a buffer smaller than the lines. A reader that skips names must land
// where a reader that keeps them lands, or every later field is read from the wrong place.
// A record's fixed fields are taken in one step, through a buffer smaller than they are too.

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

// The rule, unit by unit: the lines a reader must give from units (an odd byte after them
// is no unit), read count times or until the data is cut off. A line of exactly the limit
// still ends with its line end; only a longer line's rest is left for the next read.
Reading ByTheRule(std::u16string_view units, size_t limit, size_t count)
{
    Reading r;
    size_t i = 0;
    while (r.lines.size() < count) {
        std::u16string line;
        for (;;) {
            if (i == units.size()) {
                r.cut = true;  // the line feed, or the rest after the limit, never comes
                return r;
            }
            const bool full = line.size() == limit;
            const char16_t unit = units[i];
            if (full && unit != u'\n' && unit != u'\r')
                break;  // the rest of a longer line is the next line
            ++i;
            if (unit == u'\n')
                break;
            if (unit == u'\r') {
                if (i == units.size()) {
                    r.cut = true;
                    return r;
                }
                ++i;
                break;
            }
            line += unit;
        }
        r.lines.push_back(line);
        r.ends.push_back(2 * i);
    }
    return r;
}

TEST(Archive, SkipLineEndsWhereReadLineEnds)
{
    std::u16string everyPlace;  // lines of 0 to 17 units: a line end at every place of a run
    for (size_t n = 0; n < 18; ++n)
        everyPlace += std::u16string(n, char16_t(u'a' + n)) + (n % 3 == 0 ? u"\r\n" : u"\n");
    const struct {
        const char* what;
        std::u16string units;
        bool oddByte = false;
    } cases[] = {
        {"plain lines", u"ab\ncd\n\n"},
        {"CR takes the next unit", u"ab\r\ncd\rXef\n"},
        {"exactly the limit, then LF", u"abcde\n"},
        {"beyond the limit", std::u16string(11, u'x') + u"\n"},
        {"CR right at the limit", u"abcde\r\nz\n"},
        {"U+0A0D and U+0D0A are no line ends", u"a\u0A0D\u0D0Ab\n"},
        {"cut inside a line", u"abc"},
        {"cut after a CR", u"ab\r"},
        {"odd byte at the end", u"ab\n", true},
        {"cut after the limit", u"abcde"},
        {"a line end at every place", everyPlace},
        {"look-alikes in a long run", u"0123456789\u0A0D\u0D0A\u0A00\u000B\u0B0Axyz\r\nabc\n"},
        {"CR inside a long run", u"0123456789abc\rZdef\n0123456789abcdefghij"},
    };
    CTempDir dir;
    for (const size_t limit : {size_t(5), size_t(40)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", limit " + std::to_string(limit));
            const std::string bytes = Units(c.units) + (c.oddByte ? "x" : "");
            const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            std::vector<char16_t> buffer(limit + 1);
            auto keep = [&](CArchive& ar) { return std::u16string(buffer.data(), ar.ReadLine(buffer.data(), limit)); };
            auto skip = [&](CArchive& ar) {
                ar.SkipLine(limit);
                return std::u16string();
            };
            const Reading expected = ByTheRule(c.units, limit, 40);
            CArchive kept(data);
            const Reading got = ReadAll(kept, 40, keep);
            EXPECT_EQ(got.lines, expected.lines);
            EXPECT_EQ(got.ends, expected.ends);
            EXPECT_EQ(got.cut, expected.cut);
            CArchive skipped(data);
            const Reading gotSkipping = ReadAll(skipped, 40, skip);
            EXPECT_EQ(gotSkipping.ends, expected.ends);
            EXPECT_EQ(gotSkipping.cut, expected.cut);

            // Through a file and the smallest buffer (16 bytes), the lines straddle refills.
            const std::string path = dir / "lines";
            WriteFileBytes(path, bytes);
            for (const bool skipping : {false, true}) {
                const int fd = ::open(path.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                CArchive file(fd, CArchive::load, path, 3);
                const Reading r = skipping ? ReadAll(file, 40, skip) : ReadAll(file, 40, keep);
                ::close(fd);
                EXPECT_EQ(r.ends, expected.ends) << (skipping ? "skip" : "read");
                EXPECT_EQ(r.cut, expected.cut) << (skipping ? "skip" : "read");
                if (!skipping) {
                    EXPECT_EQ(r.lines, expected.lines);
                }
            }
        }
    }
}

// A record's fixed fields taken in one step, from memory and through a buffer smaller than
// they are: the same bytes, the same place after them, and a cut-off record is refused.
TEST(Archive, ReadBytesTakesFieldsAcrossRefills)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += char(i);
    CTempDir dir;
    const std::string path = dir / "fields";
    WriteFileBytes(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    CArchive file(fd, CArchive::load, path, 16);
    CArchive memory(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    for (CArchive* ar : {&file, &memory}) {
        ar->Skip(3);
        for (const size_t start : {3, 47}) {
            const uint8_t* p = ar->ReadBytes(44);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 44), bytes.substr(start, 44));
            EXPECT_EQ(ar->Position(), start + 44);
        }
        EXPECT_EQ(ar->ReadU32(), 0x5E5D5C5Bu);  // bytes 91 to 94, after the grown buffer
        EXPECT_THROW(ar->ReadBytes(44), CArchiveException);
    }
    ::close(fd);
}

// Stored bytes given in one piece land as they are, across flushes of a buffer smaller than
// they are, and between the fields written before and after them.
TEST(Archive, WriteBytesStoresThemAcrossFlushes)
{
    std::vector<uint8_t> fields(44);
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = uint8_t(0xA0 + i);
    std::vector<uint8_t> sink;
    CArchive ar(sink, 16);
    ar.WriteU32(0x04030201);
    ar.WriteBytes(fields);
    ar.WriteBytes({});
    ar.WriteBytes(std::span<const uint8_t>(fields).first(13));
    ar.WriteU32(0x08070605);
    EXPECT_EQ(ar.StoredSize(), 4u + 44 + 13 + 4);
    ar.Flush();
    std::vector<uint8_t> expected = {1, 2, 3, 4};
    expected.insert(expected.end(), fields.begin(), fields.end());
    expected.insert(expected.end(), fields.begin(), fields.begin() + 13);
    expected.insert(expected.end(), {5, 6, 7, 8});
    EXPECT_EQ(sink, expected);
}
