#pragma once
// What both programs' windows ask of the user with a message box or a beep. Each program's
// prompt interface (IUserPrompts, IViewerPrompts) adds its own pickers and the message box in
// its own style; CQtMessagePrompts is the real one.

#include <QString>

class QWidget;

class IMessagePrompts {
public:
    enum class Buttons { BUTTONS_OK, BUTTONS_OK_CANCEL };
    enum class Icon { ICON_NONE, ICON_INFORMATION, ICON_QUESTION, ICON_EXCLAMATION, ICON_ERROR };
    enum class Answer { ANSWER_OK, ANSWER_CANCEL };
    enum class BeepKind { BEEP_WARNING, BEEP_ERROR };

    virtual ~IMessagePrompts() = default;

    // A modal message box owned by owner (may be null) with the given caption, text, buttons
    // and icon. Returns the button pressed; closing the box counts as Cancel (as OK when OK
    // is the only button).
    virtual Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons,
                              Icon icon) = 0;

    virtual void Beep(BeepKind kind) = 0;
};
