/*
 * Gives each match kind its display word; values outside the enum get candidate's.
 */
#include "DuplicateRules.h"

std::u16string_view MatchKindText(MatchKind kind)
{
    switch (kind) {
    case MatchKind::certain:
        return u"確実";
    case MatchKind::probable:
        return u"推定";
    case MatchKind::candidate:
        break;
    }
    return u"候補";
}
