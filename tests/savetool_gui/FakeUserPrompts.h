#pragma once
// A recording stand-in for the prompts: remembers every call and answers as the test says
// (message boxes answer OK, pickers cancel, unless told otherwise).

#include "UserPrompts.h"

#include <QStringList>

#include <deque>
#include <utility>
#include <vector>

class CFakeUserPrompts : public IUserPrompts {
public:
    struct CMessage {
        QWidget* m_pOwner;
        QString m_strCaption;
        QString m_strText;
        Buttons m_buttons;
        Icon m_icon;
    };
    struct CSavePick {
        QString m_strFilter;
        QString m_strStartFolder;
        QString m_strProposedName;
    };

    using IUserPrompts::MessageBox;
    Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons buttons, Icon icon) override;
    void Beep(BeepKind) override { ++m_nBeeps; }
    PickResult PickFolder(const QString& startFolder, QString& path) override;
    PickResult PickFolder(QString& path) override { return PickFolder(QString(), path); }
    PickResult PickSaveFile(const QString& filter, const QString& startFolder, const QString& proposedName,
                            QString& path) override;

    // The texts of all message boxes so far, in order.
    QStringList Texts() const;

    std::vector<CMessage> m_messages;
    std::vector<CSavePick> m_savePicks;
    int m_nFolderPicks = 0;
    QStringList m_folderPickStarts;  // the start folder of every folder pick, in order
    int m_nBeeps = 0;
    std::deque<Answer> m_answers;                                // then ANSWER_OK
    std::deque<std::pair<PickResult, QString>> m_folderAnswers;  // then PICK_CANCELLED
    std::deque<std::pair<PickResult, QString>> m_saveAnswers;    // then PICK_CANCELLED
};
