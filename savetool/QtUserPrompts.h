#pragma once
// The real prompts: CQtMessagePrompts and QFileDialog.

#include "QtMessagePrompts.h"
#include "UserPrompts.h"

#include <QStringList>

class CQtUserPrompts : public IUserPrompts {
public:
    using IUserPrompts::MessageBox;
    Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons, Icon icon) override
    {
        return m_messages.MessageBox(owner, caption, text, buttons, icon);
    }
    void Beep(BeepKind kind) override { m_messages.Beep(kind); }
    PickResult PickFolder(const QString& startFolder, QString& path) override;
    PickResult PickFolder(QString& path) override { return PickFolder(QString(), path); }
    PickResult PickSaveFile(const QString& filter, const QString& startFolder, const QString& proposedName,
                            QString& path) override;

    // "folder structure Files(*.qdx)|*.qdx||" → {"folder structure Files(*.qdx)"}: each pair
    // becomes one Qt name filter; a pattern the description does not already end with in
    // parentheses is appended as " (pattern)".
    static QStringList ConvertFilter(const QString& filter);

private:
    CQtMessagePrompts m_messages{36};
};
