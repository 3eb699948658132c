#pragma once
// User-visible texts of the viewer core, exactly as the program shows them (UTF-16). The
// texts of what lies below it come with it: loading (LoadTexts.h), browsing (BrowseTexts.h)
// and file errors (FileErrorMessage.h).

#include "BrowseTexts.h"
#include "FileErrorMessage.h"
#include "LoadTexts.h"

#include <cstdint>
#include <string>
#include <string_view>

// Texts of the load progress dialog (dialog 310, control 1002).
inline constexpr std::u16string_view TEXT_LOAD_PREPARING = u"読み込み準備中";
inline constexpr std::u16string_view TEXT_LOAD_READING = u"ファイル読み込み中";
inline constexpr std::u16string_view TEXT_LOAD_SETTING_UP = u"ウィンドウ設定中";

// A job that cannot start: the system gives no more threads (a limit on processes).
inline constexpr std::u16string_view TEXT_NO_THREAD =
    u"作業用のスレッドを開始できません (システムの上限に達しています)。";

// The text of a status string id (37000, 37001, 57345); empty for any other id.
std::u16string_view StatusMessageText(uint32_t id);

// The progress dialog's count text: "%lld / %lld".
std::u16string FormatLoadCount(int64_t done, int64_t total);
