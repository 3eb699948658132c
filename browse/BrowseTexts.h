#pragma once
// Texts of what both programs say about a loaded catalog, exactly as they show them (UTF-16):
// a path that is not in it, an export's outcome.

#include <string_view>

inline constexpr std::u16string_view TEXT_PATH_NOT_FOUND = u"指定のフォルダ/ファイルは存在しません";
inline constexpr std::u16string_view TEXT_OUT_OF_MEMORY = u"メモリが足りません";
inline constexpr std::u16string_view TEXT_EXPORTED = u"エクスポートしました";
