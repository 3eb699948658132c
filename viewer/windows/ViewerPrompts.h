#pragma once
// Everything the viewer's windows ask of the user outside their own controls: message
// boxes, beeps and the open and save pickers. The windows call only this interface, so
// tests put a recording fake in place of the real dialogs (CQtViewerPrompts).
//
// It is also the core's message sink: a message without owner or caption of its own.

#include "MessageSink.h"

#include <QString>

class QWidget;

class IViewerPrompts : public IMessageSink {
public:
    enum Icon { ICON_NONE, ICON_EXCLAMATION, ICON_ERROR };
    enum BeepKind { BEEP_WARNING, BEEP_ERROR };

    // A modal message box with an OK button only, owned by owner (may be null).
    virtual void MessageBox(QWidget* owner, const QString& caption, const QString& text, Icon icon) = 0;
    virtual void Beep(BeepKind kind) = 0;
    // The open picker: title "開く", the one filter "すべてのファイル (*.*)". False when
    // cancelled; otherwise path is the chosen file.
    virtual bool PickOpenFile(QWidget* owner, QString& path) = 0;
    // The export save picker: initial name "*.txt", filter "*.txt", no default extension
    // and no overwrite question. False when cancelled.
    virtual bool PickSaveFile(QWidget* owner, QString& path) = 0;

    // IMessageSink: no owner, the system's default caption.
    void ShowMessage(std::u16string_view text) override
    {
        MessageBox(nullptr, QStringLiteral("エラー"), QString::fromStdU16String(std::u16string(text)), ICON_ERROR);
    }
};
