#pragma once
// How a kind of difference looks in the comparison window: its word, its colour and its
// icon (a coloured square with the kind's symbol, drawn here, so no theme lacks it).
// User-interface thread only.

#include "DiffEntry.h"

#include <QColor>
#include <QIcon>
#include <QString>

QString DiffKindText(DiffKind kind);  // 追加, 削除, 変更, 移動
QColor DiffKindColor(DiffKind kind);
QIcon DiffKindIcon(DiffKind kind);
