/*
 * Puts the viewer's questions to the user: messages and beeps pass straight to one
 * CQtMessagePrompts member, and the pick methods run file dialogs.
 */
#pragma once
// The real prompts: CQtMessagePrompts and QFileDialog.

#include "QtMessagePrompts.h"
#include "ViewerPrompts.h"

class CQtViewerPrompts : public IViewerPrompts {
public:
    using IViewerPrompts::MessageBox;
    // This override alone would hide the interface's other MessageBox overloads, such as the one
    // without buttons, from calls on this class; the using declaration keeps them visible.
    Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons, Icon icon) override
    {
        return m_messages.MessageBox(owner, caption, text, buttons, icon);
    }
    void Beep(BeepKind kind) override { m_messages.Beep(kind); }
    bool PickOpenFile(QWidget* owner, QString& path) override;
    bool PickOpenFile(QWidget* owner, const QString& title, QString& path) override;
    bool PickOpenFiles(QWidget* owner, const QString& title, QStringList& paths) override;
    bool PickSaveFile(QWidget* owner, QString& path) override;
    bool PickFolder(QWidget* owner, const QString& title, QString& path) override;

private:
    CQtMessagePrompts m_messages{30};
};
