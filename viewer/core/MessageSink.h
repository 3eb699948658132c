#pragma once
// Where the viewer core shows a message box that has no owner window and the default
// caption ("メモリが足りません" of CopyTextToClipboard). The windows implement it with a
// message box (OK only); tests record the texts. User-interface thread only.

#include <string_view>

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void ShowMessage(std::u16string_view text) = 0;
};
