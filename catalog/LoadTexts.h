#pragma once
// The texts of a load that failed, exactly as the programs show them (UTF-16).

#include <string_view>

// Load-failure report texts.
inline constexpr std::u16string_view TEXT_BAD_FORMAT = u"予期しないファイル形式です。";
inline constexpr std::u16string_view TEXT_FAILED_TO_OPEN = u"ドキュメントを開くことに失敗しました。";
