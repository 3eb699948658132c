// A file that is no whole catalog: the report keeps the reader's line and says below it
// which file and what is wrong with it, as the open and the comparison both say it.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "CompareCommand.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

#include <QDir>
#include <QTest>

namespace {
class DamagedCatalogTest : public CViewerTest {
protected:
    // A catalog of some 14 kB, and files made from it or instead of it.
    std::string WholeCatalog()
    {
        CTestCatalog c;
        CFolderInfo& folder = c.AddFolder(c.Root(), u"Folder");
        for (int i = 0; i < 200; ++i)
            c.AddFile(folder, u"file-" + std::u16string(1, char16_t(u'a' + i % 26)) + u".dat", uint64_t(i));
        std::string path = m_dir / "whole.qdx";
        c.Store(path);
        return path;
    }
    struct CCase {
        const char* what;
        std::string path;
        QString message;  // the whole report
    };
    std::vector<CCase> Cases()
    {
        const std::string whole = ReadFileBytes(WholeCatalog());
        EXPECT_GT(whole.size(), 5000u);
        const std::string cut = m_dir / "cut.qdx";
        WriteFileBytes(cut, whole.substr(0, 5000));
        const std::string text = m_dir / "notes.qdx";
        WriteFileBytes(text, std::string("These are notes, not a catalog.\n").append(200, 'x'));
        const std::string folder = m_dir / "empty.qdx";
        QDir().mkpath(QString::fromStdString(folder));
        const QString firstLine = QStringLiteral("予期しないファイル形式です。\n");
        return {
            {"the first 5,000 bytes of a catalog", cut,
             firstLine + QString::fromStdString(cut) + QStringLiteral(": 途中で切れています (5,000 バイト)")},
            {"a text file named .qdx", text,
             firstLine + QString::fromStdString(text) + QStringLiteral(": カタログではありません")},
            {"an empty folder named as the file", folder,
             QStringLiteral("カタログファイル (*.qdx) 以外は開けません: %1\n%1: フォルダです")
                 .arg(QString::fromStdString(folder))},
        };
    }
};
}  // namespace

TEST_F(DamagedCatalogTest, OpeningNamesTheFileAndTheReason)
{
    for (const CCase& c : Cases()) {
        m_prompts.m_messages.clear();
        m_pApp->OpenDocumentFile(QString::fromStdString(c.path));
        ASSERT_TRUE(WaitIdle()) << c.what;
        QTest::qWait(10);  // the report is handed over from the load's thread
        EXPECT_EQ(m_prompts.Texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(Doc().m_pRootFolder, nullptr) << c.what;
    }
}

TEST_F(DamagedCatalogTest, ComparingNamesTheFileAndTheReason)
{
    Load(WholeCatalog());
    for (CCase& c : Cases()) {
        // A folder is refused before anything is read, in the comparison's words.
        if (c.message.startsWith(QStringLiteral("カタログファイル")))
            c.message.replace(QStringLiteral("以外は開けません"), QStringLiteral("以外とは比較できません"));
        else
            c.message = QString::fromStdString(c.path).section(QLatin1Char('/'), -1) +
                        QStringLiteral(" と比較できませんでした。\n") + c.message;
        m_prompts.m_messages.clear();
        m_prompts.m_strOpenAnswer = QString::fromStdString(c.path);
        ASSERT_TRUE(Route(ID_FILE_COMPARE)) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pApp->Compare().IsRunning(); }, 20000));
        QTest::qWait(10);
        EXPECT_EQ(m_prompts.Texts(), QStringList{c.message}) << c.what;
    }
}
