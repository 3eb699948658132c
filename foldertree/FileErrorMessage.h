#pragma once
// The messages for a failed file operation, exactly as the programs show them (UTF-16).

#include <string>
#include <string_view>

class CFileException;

inline constexpr std::u16string_view TEXT_CREATE_FAILED = u"ファイルの生成に失敗しました: ";

// The framework's message for a failed file operation, with the file's path in place of
// %1 (for example "%1 が見つかりませんでした。" when the file does not exist, "%1 はフォルダです。"
// for EISDIR, "%1 の名前またはパスが長すぎます。" for ENAMETOOLONG).
std::u16string FileErrorMessage(const CFileException& error);
std::u16string FileErrorMessage(int errnoValue, std::u16string_view path);

// Why an export to a file failed, naming the cause the system gave. A file that could not
// be created: "ファイルの生成に失敗しました: " + path + " (" + SystemErrorText + ")". A later
// failure (writing, putting the file in place): FileErrorMessage, followed by the same
// reason in parentheses unless its sentence already says it (EACCES, ENOSPC, EISDIR ...).
std::u16string ExportCreateFailedMessage(std::string_view path, int errnoValue);
std::u16string ExportWriteFailedMessage(const CFileException& error);
