/*
 * Tells a catalog that was cut short from a file of another kind by looking at its first bytes
 * again. The message starts with the general load text and gains a second line only when a reason
 * is found. The reason comes from a fresh open and one read, tested against the bytes a catalog
 * keeps zero.
 */
#include "DamagedCatalog.h"

#include "CatalogFormat.h"
#include "NameCodec.h"
#include "ProgramErrors.h"
#include "RegularFile.h"
#include "LoadTexts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {
// The header's two counts (8 bytes each) and the top folder's fixed fields (44 bytes).
constexpr size_t HEADER_BYTES = CATALOG_HEADER_BYTES;
constexpr size_t RESERVED_AT = HEADER_BYTES + RESERVED_FIELD_OFFSET;  // the record's two reserved words
constexpr size_t LOOKED_AT = HEADER_BYTES + FIXED_FIELD_BYTES;
// No catalog counts 2^40 entries: the top three bytes of each count are zero.
constexpr size_t COUNT_ZERO_FROM = 5;

// Bytes a catalog's writer leaves zero, wherever the file reaches them.
bool HoldsZeroWhereACatalogDoes(const std::array<unsigned char, LOOKED_AT>& bytes, size_t length)
{
    // Counts are little-endian, so bytes 5 to 7 and 13 to 15 are tested.
    for (size_t count = 0; count < HEADER_BYTES; count += 8)
        for (size_t i = count + COUNT_ZERO_FROM; i < count + 8 && i < length; ++i)
            if (bytes[i] != 0)
                return false;
    for (size_t i = RESERVED_AT; i < LOOKED_AT && i < length; ++i)
        if (bytes[i] != 0)
            return false;
    // A file of five bytes or fewer has nothing to test and passes as cut short.
    return true;
}

// 5000 → "5,000".
std::u16string Grouped(uint64_t value)
{
    std::u16string digits;
    for (const char c : std::to_string(value))
        digits += char16_t(c);
    // From the right, so that places still to come do not shift: 1234567 gets commas at 4, then 1.
    // The index is signed because three digits or fewer start it at zero or below.
    for (ptrdiff_t at = ptrdiff_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), 1, u',');
    return digits;
}
}  // namespace

std::u16string DamagedCatalogReason(const std::string& path)
{
    int error = 0;
    struct stat st;
    const int fd = OpenRegularFile(path, error, &st);
    if (fd < 0)
        return error == ERROR_NOT_REGULAR_FILE ? u"カタログではありません" : std::u16string();
    std::array<unsigned char, LOOKED_AT> bytes{};
    // A short file gives fewer bytes; got keeps the array's zero fill out of the test.
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    if (got < 0)
        return {};
    if (!HoldsZeroWhereACatalogDoes(bytes, size_t(got)))
        return u"カタログではありません";
    return u"途中で切れています (" + Grouped(uint64_t(st.st_size)) + u" バイト)";
}

std::u16string DamagedCatalogMessage(const std::string& path, const std::string& shownPath)
{
    std::u16string message(TEXT_BAD_FORMAT);
    const std::u16string reason = DamagedCatalogReason(path);
    if (!reason.empty())
        message += u"\n" + DecodeNativeName(shownPath.empty() ? path : shownPath) + u": " + reason;
    return message;
}
