// File names that are not UTF-8. From the command line a catalog opens by the bytes it was
// given. The open dialog and a drop hand over text: it opens the file only where the text
// still tells which one is meant, otherwise the user is told; never another file.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "NativePath.h"
#include "QuorrinDoc.h"
#include "RecentFileList.h"
#include "TestCatalog.h"

#include <QTest>
#include <QUrl>

#include <sys/stat.h>

namespace {
// Shows as "\uFFFD.qdx" and so does the name of its UTF-8 look-alike.
const std::string STRAY = "\xff.qdx";
const std::string LOOK_ALIKE = "\xef\xbf\xbd.qdx";  // U+FFFD, a valid name
const QString REFUSED_PREFIX =
    "ファイル名に文字として読めないバイトが含まれているため、ここからは開けません。"
    "コマンドラインで指定してください: ";

// A catalog whose only folder is named mark, to tell which file was opened.
void StoreMarked(const std::string& path, std::u16string_view mark)
{
    CTestCatalog c;
    c.AddFolder(c.Root(), mark);
    c.Store(path);
}
}  // namespace

class ByteNameTest : public CViewerTest {
protected:
    // The catalog STRAY and its look-alike in a folder of their own.
    std::string Pair()
    {
        std::string folder = m_dir / "pair";
        ::mkdir(folder.c_str(), 0755);
        StoreMarked(folder + "/" + STRAY, u"stray");
        StoreMarked(folder + "/" + LOOK_ALIKE, u"look-alike");
        return folder;
    }
    // The folder of the loaded catalog, once the load is done; empty when none is loaded.
    QString Mark(CMainFrame& frame) const
    {
        const QAbstractItemModel* m = frame.LeftView()->model();
        return m->index(0, 0, m->index(0, 0)).data().toString();
    }
};

TEST_F(ByteNameTest, TheCommandLineOpensTheFileByItsBytes)
{
    const std::string path = Pair() + "/" + STRAY;
    Stop();
    std::string program = "Quorrin", file = path;
    char* argv[] = {program.data(), file.data(), nullptr};
    CQuorrinApp app(m_prompts, m_clipboard);
    app.Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(1)});
    app.SetTestOptions({.m_bHideMainWindow = true});
    ASSERT_TRUE(app.InitInstance(CViewerCommandLine(2, argv)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.IsBusy(); }, 10000));
    EXPECT_EQ(Mark(*app.MainFrame()), QString("stray"));
    EXPECT_EQ(app.MainFrame()->windowTitle(), QString(QChar::ReplacementCharacter) + ".qdx - Quorrin");
    EXPECT_TRUE(m_prompts.m_messages.empty());
    // The recent-file list keeps text, which would name the look-alike.
    EXPECT_TRUE(app.RecentFiles().Paths().isEmpty());
    app.MainFrame()->close();
}

TEST_F(ByteNameTest, TheOpenDialogOpensANameOnlyWhereItsTextIsUnique)
{
    const std::string base = m_dir.Path();
    const QString shown = DisplayPath(STRAY);
    StoreMarked(m_dir / "only.qdx", u"only");
    ::mkdir((m_dir / "one").c_str(), 0755);
    StoreMarked(m_dir / ("one/" + STRAY), u"one");
    ::mkdir((m_dir / "\xfe").c_str(), 0755);
    StoreMarked(m_dir / "\xfe/inner.qdx", u"inner");
    Pair();
    const struct {
        QString m_picked;
        QString m_mark;  // empty: refused
    } cases[] = {
        {QString::fromStdString(base) + "/one/" + shown, "one"},
        {QString::fromStdString(base) + "/" + QChar(QChar::ReplacementCharacter) + "/inner.qdx", "inner"},
        {QString::fromStdString(base) + "/pair/" + shown, ""},  // the look-alike shows the same
    };
    for (const auto& c : cases) {
        Load(m_dir / "only.qdx");
        m_prompts.m_messages.clear();
        m_prompts.m_strOpenAnswer = c.m_picked;
        Route(ID_FILE_OPEN);
        ASSERT_TRUE(WaitIdle());
        if (c.m_mark.isEmpty()) {
            EXPECT_EQ(m_prompts.Texts(), QStringList{REFUSED_PREFIX + c.m_picked});
            EXPECT_EQ(Mark(Frame()), QString("only")) << c.m_picked.toStdString();
        } else {
            EXPECT_TRUE(m_prompts.m_messages.empty()) << c.m_picked.toStdString();
            EXPECT_EQ(Mark(Frame()), c.m_mark);
        }
    }
}

TEST_F(ByteNameTest, ADroppedUrlKeepsItsBytes)
{
    const QByteArray folder = QByteArray::fromStdString(Pair()).toPercentEncoding("/");
    Drop({QUrl::fromEncoded("file://" + folder + "/%FF.qdx")});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Mark(Frame()), QString("stray"));
    Drop({QUrl::fromEncoded("file://" + folder + "/%EF%BF%BD.qdx")});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Mark(Frame()), QString("look-alike"));
    EXPECT_TRUE(m_prompts.m_messages.empty());
}
