/*
 * Turns one entry into its texts; DiffTableLine joins what DiffColumns fills, and both DiffColumns
 * and TotalChangeText ask HasBefore and HasAfter which sides count.
 */
#include "DiffText.h"

#include "FileListText.h"

#include <string>

namespace {
// Widens char by char without decoding, so it suits only ASCII such as the digits of to_string.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool HasBefore(DiffKind kind) { return kind != DiffKind::added; }
bool HasAfter(DiffKind kind) { return kind != DiffKind::removed; }
}  // namespace

CDiffColumns DiffColumns(const CDiffEntry& entry)
{
    CDiffColumns columns;
    columns[0] = std::u16string(1, DiffKindSymbol(entry.kind));
    columns[DIFF_PATH_COLUMN] = entry.path;
    if (HasBefore(entry.kind)) {
        columns[2] = Ascii(std::to_string(entry.before.size));
        columns[4] = FormatFileDate(entry.before.writeTime);
    }
    if (HasAfter(entry.kind)) {
        columns[3] = Ascii(std::to_string(entry.after.size));
        columns[5] = FormatFileDate(entry.after.writeTime);
    }
    columns[DIFF_OLD_PATH_COLUMN] = entry.oldPath;
    return columns;
}

std::u16string DiffTableLine(const CDiffEntry& entry)
{
    std::u16string line;
    for (const std::u16string& column : DiffColumns(entry)) {
        line += column;
        line += u'\t';
    }
    // Each column, even an empty one, added a tab, so there is one to take off and the line keeps
    // six.
    line.pop_back();
    return line;
}

std::u16string TotalChangeText(const CDiffEntry& entry)
{
    const uint64_t before = HasBefore(entry.kind) ? entry.before.size : 0;
    const uint64_t after = HasAfter(entry.kind) ? entry.after.size : 0;
    // The sizes are unsigned, so the smaller is taken from the larger: 1500 to 1200 gives "-" and
    // 300.
    if (after >= before)
        return (after > before ? u"+" : u"") + Ascii(std::to_string(after - before));
    return u"-" + Ascii(std::to_string(before - after));
}
