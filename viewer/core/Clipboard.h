#pragma once
// The platform's clipboard as CopyTextToClipboard uses it. The program's
// implementation wraps QClipboard (the windows provide it); tests use a fake that can be
// told to fail at each step. User-interface thread only.

#include <cstddef>

class IClipboard {
public:
    virtual ~IClipboard() = default;

    // Opens the clipboard without an owner window; false when it cannot be opened (for
    // example another program holds it).
    virtual bool Open() = 0;
    // Empties the open clipboard; false on failure.
    virtual bool Empty() = 0;
    // A block for units UTF-16 units (text and its terminating NUL); null when memory is
    // short. The caller owns the block until SetUnicodeText accepts it.
    virtual char16_t* AllocateBlock(size_t units);
    virtual void FreeBlock(char16_t* block);
    // Puts the block (units units, the last one a NUL) on the open clipboard as Unicode
    // text. On true the clipboard owns the block; on false the caller still does.
    virtual bool SetUnicodeText(char16_t* block, size_t units) = 0;
    virtual void Close() = 0;
};
