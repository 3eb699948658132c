/*
 * Tallies a difference list in one pass, each entry under its kind, with byte totals for added and
 * removed files alone.
 */
#include "DiffSummary.h"

CDiffSummary SummarizeDiff(const std::vector<CDiffEntry>& entries)
{
    CDiffSummary s;
    for (const CDiffEntry& e : entries) {
        switch (e.kind) {
        case DiffKind::added:
            ++s.m_added;
            if (!e.folder)
                s.m_addedBytes += e.after.size;
            break;
        case DiffKind::removed:
            ++s.m_removed;
            // A removed entry's size is on its before side; its after side is blank.
            if (!e.folder)
                s.m_removedBytes += e.before.size;
            break;
        case DiffKind::changed:
            ++s.m_changed;
            break;
        case DiffKind::moved:
            ++s.m_moved;
            break;
        case DiffKind::content:
            ++s.m_content;
            break;
        }
    }
    return s;
}
