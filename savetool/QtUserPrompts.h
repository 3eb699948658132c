#pragma once
// The real prompts: QMessageBox, QApplication::beep and QFileDialog.

#include "UserPrompts.h"

#include <QStringList>

class CQtUserPrompts : public IUserPrompts {
public:
    Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons) override;
    void Beep() override;
    PickResult PickFolder(QString& path) override;
    PickResult PickSaveFile(const QString& filter, const QString& startFolder, const QString& proposedName,
                            QString& path) override;

    // "folder structure Files(*.qdx)|*.qdx||" → {"folder structure Files(*.qdx)"}: each pair
    // becomes one Qt name filter; a pattern the description does not already end with in
    // parentheses is appended as " (pattern)".
    static QStringList ConvertFilter(const QString& filter);
};
