/*
 * Builds the library's user messages as UTF-16 text and returns them. Variable parts are converted
 * first, paths through DecodeNativeName and system or SQLite texts from UTF-8, then put into a
 * pattern by Fill or appended to a lead. No state is kept between calls.
 */
#include "LibraryStrings.h"

#include "NameCodec.h"
#include "SystemErrorText.h"

#include <sqlite3.h>

#include <cerrno>

namespace {
std::u16string Fill(std::u16string_view pattern, std::u16string_view value)
{
    std::u16string text(pattern);
    // Replaces the first "%1" only and does not search the inserted value, so a path that itself
    // contains "%1" stays as it is. A pattern without the marker comes back unchanged.
    if (const size_t at = text.find(u"%1"); at != std::u16string::npos)
        text.replace(at, 2, value);
    return text;
}
}  // namespace

std::u16string LibraryFileError(int errnoValue, std::string_view path)
{
    return Fill(u"%1 を使えません: ", DecodeNativeName(path)) + Utf8ToUtf16(SystemErrorText(errnoValue));
}

std::u16string LibraryDatabaseError(int code, int systemErrno, std::string_view sqliteText)
{
    const std::u16string lead = u"ライブラリのデータベースを読み書きできません: ";
    // A full disk shows as SQLITE_FULL on a write, but as an I/O error where the shared
    // memory file cannot grow: the system's error says which.
    const bool io = (code & 0xFF) == SQLITE_IOERR || (code & 0xFF) == SQLITE_CANTOPEN;
    // The low byte of an extended code is the primary one: SQLITE_IOERR_WRITE is 778 (0x30A), and
    // 0x0A is SQLITE_IOERR. ENOSPC counts only together with an I/O or open error, so an errno
    // under some other code does not pass for a full disk.
    if ((code & 0xFF) == SQLITE_FULL || (io && systemErrno == ENOSPC))
        return lead + Utf8ToUtf16(SystemErrorText(ENOSPC));
    // An exceeded quota is told by errno alone, under the same two codes.
    if (io && systemErrno == EDQUOT)
        return lead + Utf8ToUtf16(SystemErrorText(EDQUOT));
    if ((code & 0xFF) == SQLITE_READONLY)
        return u"ライブラリのデータベースに書き込めません (ファイルかフォルダが読み取り専用です)。";
    if ((code & 0xFF) == SQLITE_BUSY)
        return u"ほかのプログラムがライブラリを書き換えています。しばらくしてからやり直してください。";
    // I/O and open errors with any other errno end here too, with SQLite's text as the reason.
    return lead + Utf8ToUtf16(sqliteText);
}

std::u16string LibraryNewerSchema(int version)
{
    return Fill(u"ライブラリのデータベースは新しい版 (%1) のものです。新しい版のプログラムで開いてください。",
                Utf8ToUtf16(std::to_string(version)));
}

std::u16string LibraryUnknownSchema(int version)
{
    return Fill(
        u"ライブラリのデータベースの版 (%1) "
        u"はこのプログラムの知らないものです。壊れているか、別のプログラムのものです。",
        Utf8ToUtf16(std::to_string(version)));
}

std::u16string LibraryRefreshSkippedBusy()
{
    return u"ほかのプログラムがライブラリを書き換えているため、一覧をファイルと照らし合わせませんでした "
           u"(最後に保存された一覧です)。";
}

std::u16string LibraryRefreshSkippedReadOnly()
{
    return u"ライブラリに書き込めないため、一覧をファイルと照らし合わせませんでした (最後に保存された一覧です)。";
}

std::u16string LibraryRefreshSkippedFull()
{
    return u"ディスクの空き容量が足りないため、一覧をファイルと照らし合わせませんでした (最後に保存された一覧です)。";
}

std::u16string LibraryNotACatalog(std::string_view path)
{
    return Fill(u"%1 は構造ファイルではありません (予期しないファイル形式です)。", DecodeNativeName(path));
}

std::u16string LibraryNoSuchEntry() { return u"そのカタログはライブラリにありません。"; }

std::u16string LibraryLabelTaken(std::u16string_view label)
{
    return Fill(u"名前「%1」は別のカタログが使っています。", label);
}

std::u16string LibraryEmptyLabel() { return u"カタログの名前が空です。"; }

std::u16string LibraryNotAFolder(std::string_view path)
{
    return Fill(u"%1 はフォルダではありません。", DecodeNativeName(path));
}

std::u16string LibraryNotWatched(std::string_view path)
{
    return Fill(u"%1 は見張っているフォルダではありません。", DecodeNativeName(path));
}
