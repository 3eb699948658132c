#pragma once
// The one way a text of the viewer reaches the clipboard.

#include <string_view>

class IClipboard;
class IMessageSink;

// Replaces the clipboard's contents by text as Unicode text (with its terminating NUL),
// each lone surrogate (an escaped name byte) turned into U+FFFD so the text is valid UTF-16.
// Returns true when the text is on the clipboard. Failures: the clipboard cannot be
// opened -> false, nothing shown; cannot be emptied -> closed, false; no memory for the
// block -> "メモリが足りません" through messages, closed, false; the clipboard refuses the
// block -> block freed, closed, false. Keeps no state.
bool CopyTextToClipboard(IClipboard& clipboard, IMessageSink& messages, std::u16string_view text);
