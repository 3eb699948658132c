#pragma once
// Everything the save tool's windows ask of the user outside their own controls: message
// boxes, beeps and the two pickers. The windows call only this interface, so tests can put a
// recording fake in place of the real dialogs (CQtUserPrompts).

#include <QString>

class QWidget;

class IUserPrompts {
public:
    enum Buttons { BUTTONS_OK, BUTTONS_OK_CANCEL };
    enum Answer { ANSWER_OK, ANSWER_CANCEL };
    enum PickResult { PICK_CHOSEN, PICK_CANCELLED, PICK_FAILED };

    virtual ~IUserPrompts() = default;

    // A modal message box owned by owner (may be null) with the given caption, text and
    // buttons. Returns the button pressed; closing the box counts as Cancel (as OK when OK
    // is the only button).
    virtual Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons) = 0;

    virtual void Beep() = 0;

    // The folder picker: folders only, no start folder, no owner. PICK_FAILED when the
    // picker cannot be made; PICK_CANCELLED also when the choice has no file-system path.
    virtual PickResult PickFolder(QString& path) = 0;

    // The save-as picker: no owner, no default extension, no overwrite question.
    // filter is in the Windows filter form ("description|pattern|...||"); startFolder and
    // proposedName may be empty. On PICK_CHOSEN, path is the chosen full path.
    virtual PickResult PickSaveFile(const QString& filter, const QString& startFolder, const QString& proposedName,
                                    QString& path) = 0;
};
