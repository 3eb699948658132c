#include "PackedNameSearch.h"

#include "FindData.h"
#include "LiteralScan.h"
#include "NameFold.h"
#include "NameTest.h"
#include "UnitSieve.h"
#include "WildcardMatch.h"

#include <algorithm>
#include <cstddef>

namespace {
// How much is tested between two looks at the cancel flag: well under a millisecond.
constexpr uint32_t NAMES_PER_POLL = 1024;
constexpr size_t UNITS_PER_POLL = size_t{64} * 1024;

bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// The block after b, or end when b's lengths would run past end.
const char16_t* NextBlock(const char16_t* b, const char16_t* end)
{
    if (end - b < 2 || size_t(end - b) < 2 + size_t(uint16_t(b[0])))
        return end;
    const size_t units = CEntryNames::BlockUnits(b);
    return size_t(end - b) < units ? end : b + units;
}

std::u16string_view LongName(const char16_t* b) { return {b + 1, size_t(uint16_t(b[0]))}; }

// Moves block on to the block that holds place, counting the blocks passed in index;
// returns the block after it.
const char16_t* BlockHolding(const char16_t*& block, uint32_t& index, const char16_t* place, const char16_t* end)
{
    const char16_t* next = NextBlock(block, end);
    while (next <= place) {
        block = next;
        next = NextBlock(block, end);
        ++index;
    }
    return next;
}

// A place found in the run, the first of length units sought: when the block holding it has
// them all inside its long name, take(name, index) and the search goes on from the next
// block; else (a length or a short name) from the next unit.
template <typename Take> void OnFound(const char16_t*& block, uint32_t& index, const char16_t*& from,
                                      const char16_t* found, size_t length, const char16_t* end, Take take)
{
    const char16_t* next = BlockHolding(block, index, found, end);
    const std::u16string_view name = LongName(block);
    if (found > block && found + length <= name.data() + name.size()) {
        take(name, index);
        block = from = next;
        ++index;
    } else {
        from = found + 1;
    }
}

// The blocks lie in [b, end); the names tested are those at the same places in text (the
// blocks themselves, or a copy with each name folded: the same length, the lengths of
// the copy may differ).
bool TestEachName(const char16_t* b, const char16_t* end, const char16_t* text, const CNamePattern& pattern,
                  const std::atomic<bool>& cancel, std::vector<uint32_t>& hits)
{
    const char16_t* const begin = b;
    for (uint32_t i = 0; b < end; ++i) {
        if (i % NAMES_PER_POLL == 0 && Cancelled(cancel))
            return false;
        const char16_t* next = NextBlock(b, end);
        const std::u16string_view name = LongName(b);
        if (pattern.Matches({text + (name.data() - begin), name.size()}))
            hits.push_back(i);
        b = next;
    }
    return true;
}

// The literal is searched for across the whole run; each place it is found is then placed
// in its block, and counts only inside that block's long name. After a hit the search goes
// on from the next block, so a name is reported once.
// Searched across the run a slice of whole blocks at a time (so a match inside a name is
// never cut): the block where the leftmost match starts is confirmed on its own, and the
// search goes on from the next block. No name is missed, as a match inside a name is also
// one in the run, at the same place or after the one found.
bool FindFirstInNames(const char16_t* begin, const char16_t* end, const char16_t* text, const INameTest& test,
                      const std::atomic<bool>& cancel, std::vector<uint32_t>& hits)
{
    const char16_t* block = begin;
    uint32_t index = 0;
    while (block < end) {
        if (Cancelled(cancel))
            return false;
        // Most runs are one slice: then no block is walked for it.
        const char16_t* sliceEnd = block;
        uint32_t sliceEndIndex = index;
        if (size_t(end - block) <= UNITS_PER_POLL) {
            sliceEnd = end;
        } else {
            while (sliceEnd < end && size_t(sliceEnd - block) < UNITS_PER_POLL) {
                sliceEnd = NextBlock(sliceEnd, end);
                ++sliceEndIndex;
            }
        }
        const char16_t* from = block;
        while (from < sliceEnd) {
            size_t atEnd = 0;
            const size_t at = test.FindFirst({text + (from - begin), size_t(sliceEnd - from)}, atEnd);
            if (at == std::u16string_view::npos)
                break;
            const char16_t* found = from + at;
            const char16_t* next = BlockHolding(block, index, found, end);
            const std::u16string_view name = LongName(block);
            const bool inside = found > block && from + atEnd <= name.data() + name.size();
            if (inside || test.Matches({text + (name.data() - begin), name.size()}))
                hits.push_back(index);
            block = from = next;
            ++index;
        }
        if (block < sliceEnd) {  // the blocks left in the slice have no match
            block = sliceEnd;
            index = sliceEndIndex;
        }
    }
    return true;
}

// Each name tested on its own, as TestEachName does, but only those that hold a unit of the
// sieve: the run is searched for one, the name it lies in tested, and the search goes on
// from the next block. A unit found outside a long name (in a length or a short name)
// leads to nothing.
bool TestNamesHolding(const char16_t* begin, const char16_t* end, const CUnitSieve& sieve, const CNamePattern& pattern,
                      const std::atomic<bool>& cancel, std::vector<uint32_t>& hits)
{
    const char16_t* block = begin;  // the block that holds from, or one before it
    uint32_t index = 0;
    const char16_t* from = begin;
    while (from < end) {
        if (Cancelled(cancel))
            return false;
        const char16_t* sliceEnd = size_t(end - from) > UNITS_PER_POLL ? from + UNITS_PER_POLL : end;
        const char16_t* found = sieve.Find(from, sliceEnd);
        if (found == sliceEnd) {
            from = sliceEnd;
            continue;
        }
        OnFound(block, index, from, found, 1, end, [&](std::u16string_view name, uint32_t i) {
            if (pattern.Matches(name))
                hits.push_back(i);
        });
    }
    return true;
}

bool FindLiteralInNames(const char16_t* begin, const char16_t* end, const char16_t* text, const CLiteral& prepared,
                        const std::atomic<bool>& cancel, std::vector<uint32_t>& hits)
{
    const std::u16string_view literal = prepared.Text();
    const char16_t* block = begin;  // the block that holds from, or one before it
    uint32_t index = 0;
    const char16_t* from = begin;
    while (end - from >= ptrdiff_t(literal.size())) {
        if (Cancelled(cancel))
            return false;
        // A slice at a time, so the flag is looked at often; a place near the slice's end
        // may reach past it by up to the literal's length.
        const char16_t* sliceEnd =
            size_t(end - from) - literal.size() > UNITS_PER_POLL ? from + UNITS_PER_POLL + literal.size() : end;
        const char16_t* found = begin + (prepared.Find(text + (from - begin), text + (sliceEnd - begin)) - text);
        if (found == sliceEnd) {
            from = sliceEnd - literal.size() + 1;
            continue;
        }
        OnFound(block, index, from, found, literal.size(), end,
                [&](std::u16string_view, uint32_t i) { hits.push_back(i); });
    }
    return true;
}
}  // namespace

void FoldPackedNames(std::u16string_view blocks, const CNameFolder& folder, std::u16string& out, bool& sameLayout)
{
    // Only ever grown here: a shorter run leaves the rest unused, and growing anew for each
    // folder would write the gap with zeros first.
    if (out.size() < blocks.size())
        out.resize(blocks.size());
    sameLayout = folder.FoldUnits(blocks, out.data());
    if (sameLayout)
        return;
    out.resize(blocks.size() + 2);  // room for each block's folded name and its two lengths
    const char16_t* b = blocks.data();
    const char16_t* const end = b + blocks.size();
    size_t at = 0;
    while (b < end) {
        const char16_t* next = NextBlock(b, end);
        const size_t length = std::min(size_t(uint16_t(b[0])), size_t(end - b - 1));
        const size_t folded = folder.FoldInto({b + 1, length}, out.data() + at + 1);
        out[at] = char16_t(folded);
        out[at + 1 + folded] = 0;  // no short name
        at += folded + 2;
        b = next;
    }
    out.resize(at);
}

bool FindPackedMatches(std::u16string_view blocks, const CNamePattern& pattern, const std::atomic<bool>& cancel,
                       std::vector<uint32_t>& hits)
{
    // A pattern over folded names: the whole run folded first, then searched as one, so a
    // "*text*" is found across the run as fast as without folding.
    const char16_t* begin = blocks.data();
    const char16_t* end = begin + blocks.size();
    const char16_t* text = begin;
    const CNamePattern* tested = &pattern;
    const CUnitSieve* sieve = nullptr;
    if (const INameTest* test = pattern.Test()) {
        // Most runs hold no unit every match needs: nothing to fold there. (A run that is
        // not folded is searched with the sieve below, by TestNamesHolding or FindFirst.)
        sieve = test->Sieve();
        if (sieve && test->FoldsBlocks() && sieve->Find(begin, end) == end)
            return true;
        thread_local std::u16string scratch;  // this thread's; reused from folder to folder
        bool sameLayout = false;
        if (test->FoldBlocks(blocks, scratch, sameLayout)) {
            if (sameLayout) {
                text = scratch.data();  // the names folded in place; the blocks say where they are
            } else {
                begin = text = scratch.data();
                end = begin + scratch.size();
            }
        }
        if (const CNamePattern* inner = test->FoldedPattern())
            tested = inner;
        else if (test->FindsInRuns())
            return FindFirstInNames(begin, end, text, *test, cancel, hits);
    }
    const CLiteral& literal = tested->Literal();
    if (literal.Text().empty() && sieve && tested == &pattern && text == begin)
        return TestNamesHolding(begin, end, *sieve, pattern, cancel, hits);
    if (literal.Text().empty())
        return TestEachName(begin, end, text, *tested, cancel, hits);
    return FindLiteralInNames(begin, end, text, literal, cancel, hits);
}
