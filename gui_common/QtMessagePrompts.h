#pragma once
// The real message boxes and beeps: QMessageBox and QApplication::beep.

#include "MessagePrompts.h"

class CQtMessagePrompts : public IMessagePrompts {
public:
    // A box is at least captionChars average characters wide, so that its title bar can show
    // the caption beside its buttons.
    explicit CQtMessagePrompts(int captionChars) : m_nCaptionChars(captionChars) {}

    Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons, Icon icon) override;
    // The system has one beep for every kind.
    void Beep(BeepKind kind) override;

private:
    int m_nCaptionChars;
};
