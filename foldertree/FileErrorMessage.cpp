#include "FileErrorMessage.h"

#include "ArchiveException.h"
#include "NameCodec.h"
#include "ProgramErrors.h"
#include "SystemErrorText.h"

#include <cerrno>

std::u16string FileErrorMessage(int errnoValue, std::u16string_view path)
{
    // The framework's file-error texts, chosen the way it maps system errors onto its causes;
    // a folder and an overlong name have sentences of their own, since "access denied" would
    // send the user after permissions that are fine.
    std::u16string_view pattern;
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
        pattern = u"%1 が見つかりませんでした。";
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        pattern = u"%1 へのアクセスは拒否されました。";
        break;
    case EISDIR:
        pattern = u"%1 はフォルダです。";
        break;
    case ERROR_NOT_REGULAR_FILE:
        pattern = u"%1 は通常のファイルではありません。";
        break;
    case ENAMETOOLONG:
        pattern = u"%1 の名前またはパスが長すぎます。";
        break;
    case ETXTBSY:
    case EBUSY:
        pattern = u"%1 へのアクセス中に共有違反が発生しました。";
        break;
    case ENOSPC:
    case EDQUOT:
        pattern = u"%1 へのアクセス中にディスクがいっぱいになりました。";
        break;
    case EMFILE:
    case ENFILE:
        pattern = u"開いているファイルが多すぎるため、%1 を開けませんでした。";
        break;
    case EIO:
        pattern = u"%1 へのアクセス中にハードウェア I/O エラーが発生しました。";
        break;
    default:
        pattern = u"%1 へのアクセス中に予期しないエラーが発生しました。";
        break;
    }
    std::u16string text;
    const size_t at = pattern.find(u"%1");
    text.append(pattern.substr(0, at));
    text.append(path);
    text.append(pattern.substr(at + 2));
    return text;
}

std::u16string FileErrorMessage(const CFileException& error)
{
    // A path that is not UTF-8 decodes with lone surrogates; a message shows U+FFFD instead.
    std::u16string path = Utf8ToUtf16(error.m_strFileName);
    ReplaceLoneSurrogates(path);
    return FileErrorMessage(error.m_nErrno, path);
}

namespace {
// Whether the file-error sentence for errnoValue already says what SystemErrorText would;
// the other sentences stand for several causes, or for none in particular.
bool SentenceGivesTheReason(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ERROR_NOT_REGULAR_FILE:
    case ENAMETOOLONG:
    case EBUSY:
    case ETXTBSY:
    case ENOSPC:
    case EMFILE:
    case ENFILE:
    case EIO:
        return true;
    default:
        return false;
    }
}

std::u16string ReasonInParentheses(int errnoValue) { return u" (" + Utf8ToUtf16(SystemErrorText(errnoValue)) + u")"; }
}  // namespace

std::u16string ExportCreateFailedMessage(std::string_view path, int errnoValue)
{
    return std::u16string(TEXT_CREATE_FAILED) + Utf8ToUtf16(path) + ReasonInParentheses(errnoValue);
}

std::u16string ExportWriteFailedMessage(const CFileException& error)
{
    std::u16string text = FileErrorMessage(error);
    if (!SentenceGivesTheReason(error.m_nErrno))
        text += ReasonInParentheses(error.m_nErrno);
    return text;
}
