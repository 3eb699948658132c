#pragma once
// Everything the save tool's windows ask of the user outside their own controls: message
// boxes, beeps and the two pickers. The windows call only this interface, so tests can put a
// recording fake in place of the real dialogs (CQtUserPrompts).

#include "MessagePrompts.h"

#include <QString>

class QWidget;

class IUserPrompts : public IMessagePrompts {
public:
    enum class PickResult { PICK_CHOSEN, PICK_CANCELLED, PICK_FAILED };

    using IMessagePrompts::MessageBox;
    // The save tool's message box: OK alone with the information icon, OK and Cancel with
    // the question icon.
    Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons)
    {
        return MessageBox(owner, caption, text, buttons,
                          buttons == Buttons::BUTTONS_OK ? Icon::ICON_INFORMATION : Icon::ICON_QUESTION);
    }

    // The folder picker: folders only, no owner, opening at startFolder when that is a
    // folder. PICK_FAILED when the picker cannot be made; PICK_CANCELLED also when the choice
    // has no file-system path. Prompts that know no start folder open where they would.
    virtual PickResult PickFolder(const QString& startFolder, QString& path)
    {
        (void)startFolder;
        return PickFolder(path);
    }
    // The same without a start folder.
    virtual PickResult PickFolder(QString& path) = 0;

    // The save-as picker: no owner, no default extension, no overwrite question.
    // filter is in the Windows filter form ("description|pattern|...||"); startFolder and
    // proposedName may be empty. On PICK_CHOSEN, path is the chosen full path.
    virtual PickResult PickSaveFile(const QString& filter, const QString& startFolder, const QString& proposedName,
                                    QString& path) = 0;
};
