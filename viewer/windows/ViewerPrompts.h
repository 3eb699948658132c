#pragma once
// Everything the viewer's windows ask of the user outside their own controls: message
// boxes, beeps and the open and save pickers. The windows call only this interface, so
// tests put a recording fake in place of the real dialogs (CQtViewerPrompts).
//
// It is also the core's message sink: a message without owner or caption of its own.

#include "MessagePrompts.h"
#include "MessageSink.h"

#include <QString>
#include <QStringList>

class QWidget;

class IViewerPrompts : public IMessagePrompts, public IMessageSink {
public:
    using IMessagePrompts::MessageBox;
    // The viewer's message box: OK only, owned by owner (may be null).
    void MessageBox(QWidget* owner, const QString& caption, const QString& text, Icon icon)
    {
        MessageBox(owner, caption, text, Buttons::BUTTONS_OK, icon);
    }
    // The open picker: title "開く", the one filter "すべてのファイル (*.*)". False when
    // cancelled; otherwise path is the chosen file.
    virtual bool PickOpenFile(QWidget* owner, QString& path) = 0;
    // The same picker under a title that says what it picks ("比較するカタログを選択").
    virtual bool PickOpenFile(QWidget* owner, const QString& title, QString& path)
    {
        (void)title;
        return PickOpenFile(owner, path);
    }
    // The open picker taking several files at once (the library's 追加...). False when
    // cancelled; prompts that pick one file at a time give that one.
    virtual bool PickOpenFiles(QWidget* owner, const QString& title, QStringList& paths)
    {
        QString path;
        if (!PickOpenFile(owner, title, path))
            return false;
        paths = QStringList{path};
        return true;
    }
    // The export save picker: initial name "*.txt", filter "*.txt", no default extension
    // and no overwrite question. False when cancelled.
    virtual bool PickSaveFile(QWidget* owner, QString& path) = 0;
    // A folder picker (the library's watched folders). False when cancelled; prompts that
    // offer no picker answer as cancelled.
    virtual bool PickFolder(QWidget* owner, const QString& title, QString& path)
    {
        (void)owner, (void)title, (void)path;
        return false;
    }

    // IMessageSink: no owner, the system's default caption.
    void ShowMessage(std::u16string_view text) override
    {
        MessageBox(nullptr, QStringLiteral("エラー"), QString::fromStdU16String(std::u16string(text)),
                   Icon::ICON_ERROR);
    }
};
