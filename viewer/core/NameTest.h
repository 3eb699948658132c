#pragma once
// A test of names that is more than the wildcard rule (the matching options: folding,
// regular expressions, romaji). CNamePattern hands such a test every name it is asked about.

#include <string>
#include <string_view>

class CNamePattern;

class INameTest {
public:
    virtual ~INameTest() = default;
    // Whether name matches. A test may keep scratch space: one thread at a time calls it.
    virtual bool Matches(std::u16string_view name) const = 0;

    // For names packed in blocks (CFolderInfo::PackedFileNames): when this test is a
    // plain pattern over names changed first, the blocks with each long name changed in
    // scratch (as FoldPackedNames makes them, sameLayout likewise), and the pattern to test
    // them with. Null otherwise.
    virtual const CNamePattern* PrepareBlocks(std::u16string_view blocks, std::u16string& scratch,
                                              bool& sameLayout) const
    {
        (void)blocks;
        (void)scratch;
        (void)sameLayout;
        return nullptr;
    }
};
