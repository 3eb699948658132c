#pragma once
// The whole viewer on the offscreen platform: application object, main frame and views,
// with recording prompts, the real (in-process) clipboard and a fresh profile per test.

#include "QtClipboard.h"
#include "QuorrinApp.h"
#include "TempDir.h"
#include "ViewerPrompts.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CMainFrame;
class CQuorrinDoc;

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (const QString& t : list)
        *os << '"' << t.toStdString() << "\" ";
    *os << '}';
}

// Message boxes and beeps are recorded; the pickers answer as told.
class CFakePrompts : public IViewerPrompts {
public:
    struct CMessage {
        QWidget* m_pOwner;
        QString m_strCaption;
        QString m_strText;
        Icon m_nIcon;
    };
    Answer MessageBox(QWidget* owner, const QString& caption, const QString& text, Buttons, Icon icon) override
    {
        m_messages.push_back({owner, caption, text, icon});
        return Answer::ANSWER_OK;
    }
    void Beep(BeepKind kind) override { m_beeps.push_back(kind); }
    bool PickOpenFile(QWidget*, QString& path) override
    {
        ++m_nOpenPicks;
        path = m_strOpenAnswer;
        return !path.isEmpty();
    }
    bool PickOpenFile(QWidget* owner, const QString& title, QString& path) override
    {
        m_strOpenTitle = title;
        return PickOpenFile(owner, path);
    }
    // Several files when m_openFilesAnswer holds some, else the one-file picker's answer.
    bool PickOpenFiles(QWidget* owner, const QString& title, QStringList& paths) override
    {
        if (m_openFilesAnswer.isEmpty())
            return IViewerPrompts::PickOpenFiles(owner, title, paths);
        ++m_nOpenPicks;
        m_strOpenTitle = title;
        paths = m_openFilesAnswer;
        return true;
    }
    bool PickSaveFile(QWidget*, QString& path) override
    {
        ++m_nSavePicks;
        path = m_strSaveAnswer;
        return !path.isEmpty();
    }
    bool PickFolder(QWidget*, const QString&, QString& path) override
    {
        path = m_strFolderAnswer;
        return !path.isEmpty();
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const CMessage& m : m_messages)
            texts << m.m_strText;
        return texts;
    }

    std::vector<CMessage> m_messages;
    std::vector<BeepKind> m_beeps;
    QString m_strOpenAnswer;        // empty: cancelled
    QStringList m_openFilesAnswer;  // empty: as m_strOpenAnswer
    QString m_strSaveAnswer;
    QString m_strFolderAnswer;
    int m_nOpenPicks = 0;
    QString m_strOpenTitle;  // the title of the last titled open picker
    int m_nSavePicks = 0;
};

class CViewerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new application with no file, the load pauses shortened.
    void Start();
    // Closes and destroys the application (the profile is written).
    void Stop();
    // Opens path and waits until ID_LOAD_FINISHED has been handled.
    void Load(const std::string& path);
    bool WaitIdle(int timeoutMs = 20000);
    std::string ExampleCatalog();

    CMainFrame& Frame() const { return *m_pApp->MainFrame(); }
    CQuorrinDoc& Doc() const { return m_pApp->Doc(); }
    QString Clipboard() const;
    void SetClipboard(const QString& text) const;
    // Runs command id through the main frame's routing; false when greyed or unhandled.
    bool Route(uint32_t id) const;
    bool Enabled(uint32_t id) const;
    // Selects the folder item at path (names from the top item down) in the tree view.
    void SelectFolder(const QStringList& names) const;
    // Drags urls onto the main window and drops them there.
    void Drop(const QList<QUrl>& urls) const;
    // Drops the local files at paths.
    void DropFiles(std::initializer_list<std::string> paths) const;

    CTempDir m_dir;
    CFakePrompts m_prompts;
    CQtClipboard m_clipboard;
    std::unique_ptr<CQuorrinApp> m_pApp;
};
