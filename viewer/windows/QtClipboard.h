#pragma once
// The platform clipboard for CopyTextToClipboard: QClipboard, Unicode text. The block the
// core hands over becomes a QString; the clipboard then holds its own copy, so the block
// is freed here once accepted.

#include "Clipboard.h"

class CQtClipboard : public IClipboard {
public:
    bool Open() override;
    bool Empty() override;
    bool SetUnicodeText(char16_t* block, size_t units) override;
    void Close() override;

private:
    bool m_bOpen = false;
};
