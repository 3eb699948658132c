/*
 * Fills a block completely before offering it to the clipboard, and matches each successful Open
 * with one Close on every way out.
 */
#include "CopyTextToClipboard.h"

#include "Clipboard.h"
#include "MessageSink.h"
#include "NameCodec.h"
#include "ViewerStrings.h"

#include <algorithm>

bool CopyTextToClipboard(IClipboard& clipboard, IMessageSink& messages, std::u16string_view text)
{
    if (!clipboard.Open())
        return false;
    if (!clipboard.Empty()) {
        clipboard.Close();
        return false;
    }
    // The extra unit is for the NUL: "abc" needs a block of 4.
    const size_t units = text.size() + 1;
    char16_t* block = clipboard.AllocateBlock(units);
    if (!block) {
        messages.ShowMessage(TEXT_OUT_OF_MEMORY);
        clipboard.Close();
        return false;
    }
    std::copy(text.begin(), text.end(), block);
    // Other programs take the text as UTF-16: an escaped name byte must not reach them.
    ReplaceLoneSurrogates(std::span<char16_t>(block, text.size()));
    block[text.size()] = u'\0';
    if (!clipboard.SetUnicodeText(block, units)) {
        clipboard.Close();
        // A refused block still belongs to this function; an accepted one must not be touched
        // again.
        clipboard.FreeBlock(block);
        return false;
    }
    clipboard.Close();
    return true;
}
