#pragma once
// User-visible texts of the viewer core, exactly as the program shows them (UTF-16).

#include <cstdint>
#include <string>
#include <string_view>

class CFileException;

// Texts of the load progress dialog (dialog 310, control 1002).
inline constexpr std::u16string_view TEXT_LOAD_PREPARING = u"読み込み準備中";
inline constexpr std::u16string_view TEXT_LOAD_READING = u"ファイル読み込み中";
inline constexpr std::u16string_view TEXT_LOAD_SETTING_UP = u"ウィンドウ設定中";

// Load-failure report texts.
inline constexpr std::u16string_view TEXT_BAD_FORMAT = u"予期しないファイル形式です。";
inline constexpr std::u16string_view TEXT_FAILED_TO_OPEN = u"ドキュメントを開くことに失敗しました。";

inline constexpr std::u16string_view TEXT_PATH_NOT_FOUND = u"指定のフォルダ/ファイルは存在しません";
inline constexpr std::u16string_view TEXT_OUT_OF_MEMORY = u"メモリが足りません";
// A job that cannot start: the system gives no more threads (a limit on processes).
inline constexpr std::u16string_view TEXT_NO_THREAD =
    u"作業用のスレッドを開始できません (システムの上限に達しています)。";
inline constexpr std::u16string_view TEXT_EXPORTED = u"エクスポートしました";
inline constexpr std::u16string_view TEXT_CREATE_FAILED = u"ファイルの生成に失敗しました: ";

// The text of a status string id (37000, 37001, 57345); empty for any other id.
std::u16string_view StatusMessageText(uint32_t id);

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

// Why a search ended on a name its regular expression could not be tested on
// (CNameMatchError): "正規表現が複雑すぎます: " and the name, as stored.
std::u16string MatchErrorMessage(std::u16string_view name);

// The progress dialog's count text: "%lld / %lld".
std::u16string FormatLoadCount(int64_t done, int64_t total);
