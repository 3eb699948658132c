/*
 * Answers the dialog's prompts from queues instead of opening windows. Message boxes, folder picks
 * and save picks have a queue each, and a call records its arguments before it takes the front
 * answer, so tests queue answers before the click that needs them.
 */
#include "FakeUserPrompts.h"

IUserPrompts::Answer CFakeUserPrompts::MessageBox(QWidget* owner, const QString& caption, const QString& text,
                                                  Buttons buttons, Icon icon)
{
    m_messages.push_back({owner, caption, text, buttons, icon});
    if (m_answers.empty())
        return Answer::ANSWER_OK;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

IUserPrompts::PickResult CFakeUserPrompts::PickFolder(const QString& startFolder, QString& path)
{
    ++m_nFolderPicks;
    m_folderPickStarts << startFolder;
    if (m_folderAnswers.empty())
        return PickResult::PICK_CANCELLED;
    // The pair is copied, so both parts stay valid after pop_front.
    auto [result, chosen] = m_folderAnswers.front();
    m_folderAnswers.pop_front();
    // The path is written for a chosen answer alone; after a cancel or failure the caller's value
    // stays.
    if (result == PickResult::PICK_CHOSEN)
        path = chosen;
    return result;
}

IUserPrompts::PickResult CFakeUserPrompts::PickSaveFile(const QString& filter, const QString& startFolder,
                                                        const QString& proposedName, QString& path)
{
    m_savePicks.push_back({filter, startFolder, proposedName});
    if (m_saveAnswers.empty())
        return PickResult::PICK_CANCELLED;
    auto [result, chosen] = m_saveAnswers.front();
    m_saveAnswers.pop_front();
    if (result == PickResult::PICK_CHOSEN)
        path = chosen;
    return result;
}

QStringList CFakeUserPrompts::Texts() const
{
    QStringList texts;
    for (const CMessage& message : m_messages)
        texts << message.m_strText;
    return texts;
}
