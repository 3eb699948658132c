#pragma once
// How a kind of difference looks in the comparison window: its word, its colour and its
// icon (a coloured square with the kind's symbol, drawn here, so no theme lacks it).
// The text colour is the kind's hue made light or dark enough to read on the list's base
// colour, so it reads in light and dark themes alike. User-interface thread only.

#include "DiffEntry.h"

#include <QColor>
#include <QIcon>
#include <QString>

QString DiffKindText(DiffKind kind);  // 追加, 削除, 変更, 移動, 内容
// The kind's text colour on base: a contrast ratio of at least MIN_TEXT_CONTRAST (the
// usual threshold for body text) wherever base allows it.
QColor DiffKindColor(DiffKind kind, const QColor& base);
// The same on the application palette's base colour (the lists' own).
QColor DiffKindColor(DiffKind kind);
// The contrast ratio of two colours (1 to 21), from their relative luminance in sRGB.
double ContrastRatio(const QColor& a, const QColor& b);
inline constexpr double MIN_TEXT_CONTRAST = 4.5;
QIcon DiffKindIcon(DiffKind kind);
