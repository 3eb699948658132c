/*
 * Picks a fixed Japanese sentence for the error values the programs expect and leaves the rest to
 * the C library. Values that mean the same to a user share one text, such as EACCES and EPERM.
 */
#include "SystemErrorText.h"

#include "ProgramErrors.h"

#include <cerrno>
#include <cstring>

std::string SystemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return "ファイルまたはフォルダが見つかりません";
    case ENOTDIR:
        return "パスの途中にフォルダでないものがあります";
    case EACCES:
    case EPERM:
        return "アクセスが拒否されました";
    case EISDIR:
        return "フォルダです";
    case ENAMETOOLONG:
        return "名前が長すぎます";
    case ELOOP:
        return "シンボリックリンクが循環しています";
    case EROFS:
        return "読み取り専用のファイルシステムです";
    case ENOSPC:
        return "ディスクの空き容量が足りません";
    case EDQUOT:
        return "ディスク クォータを超えました";
    case EFBIG:
        return "ファイルサイズの上限を超えました";
    case EIO:
        return "入出力エラーが発生しました";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます";
    case ENOMEM:
        return "メモリが足りません";
    case EBUSY:
    case ETXTBSY:
        return "ファイルが使用中です";
    case EEXIST:
        return "同じ名前のものが既にあります";
    case EXDEV:
        return "別のファイルシステムへは置き換えられません";
    case ENOTEMPTY:
        return "フォルダが空ではありません";
    case EINVAL:
        return "名前またはパスが正しくありません";
    // The programs' own values need cases here, because the C library has no description for them.
    case ERROR_NOT_REGULAR_FILE:
        return "通常のファイルではありません";
    case ERROR_SAME_AS_SOURCE:
        return "読み込むファイルと同じファイルです";
    default:
        // The text is copied into the returned string, so a later strerror call cannot change it.
        return std::strerror(error);
    }
}
