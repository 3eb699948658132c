/*
 * Maps each kind of difference to its one-character symbol, with ? for a value outside the enum.
 */
#include "DiffEntry.h"

char16_t DiffKindSymbol(DiffKind kind)
{
    switch (kind) {
    case DiffKind::added:
        return u'+';
    case DiffKind::removed:
        return u'-';
    case DiffKind::changed:
        return u'~';
    case DiffKind::moved:
        return u'>';
    case DiffKind::content:
        return u'!';
    }
    return u'?';
}
