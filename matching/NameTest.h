#pragma once
// A test of names that is more than the wildcard rule (the matching options: folding,
// regular expressions, romaji). CNamePattern hands such a test every name it is asked about.

#include <memory>
#include <string>
#include <string_view>

class CNamePattern;
class CUnitSieve;

class INameTest {
public:
    virtual ~INameTest() = default;
    // Whether name matches. A test may keep scratch space: one thread at a time calls it.
    virtual bool Matches(std::u16string_view name) const = 0;
    // The same test with scratch space of its own, for another thread: the same answers to
    // every call; what is only read (tables, compiled code) is shared.
    virtual std::shared_ptr<const INameTest> ForAnotherThread() const = 0;

    // Units of which every name this test matches holds one, as stored (CUnitSieve); null
    // when the test names none. A name or a run of names without them need not be tested.
    virtual const CUnitSieve* Sieve() const { return nullptr; }

    // What a search over names packed in blocks (CFolderInfo::PackedFileNames) may do in
    // place of testing each name: a test that folds names folds the whole run at once
    // (FoldBlocks: as FoldPackedNames does, true when it did); the folded names are then
    // tested with FoldedPattern, when the test is a plain pattern over folded names, or
    // searched as one run with FindFirst, when the test's matches never depend on what
    // lies outside them (no anchors, no look-around): then each name the run search
    // points at is confirmed with Matches (folding a folded name changes nothing), unless
    // the match found lies wholly inside that name.
    virtual bool FoldBlocks(std::u16string_view blocks, std::u16string& scratch, bool& sameLayout) const
    {
        (void)blocks;
        (void)scratch;
        (void)sameLayout;
        return false;
    }
    // Whether FoldBlocks folds (so a run may be passed over by its sieve before folding).
    virtual bool FoldsBlocks() const { return false; }
    virtual const CNamePattern* FoldedPattern() const { return nullptr; }
    virtual bool FindsInRuns() const { return false; }
    // Where the leftmost match in text (folded names) starts; npos when there is none. end:
    // where that match ends (a match wholly inside one name needs no confirming).
    virtual size_t FindFirst(std::u16string_view text, size_t& end) const
    {
        (void)text;
        (void)end;
        return std::u16string_view::npos;
    }
};
