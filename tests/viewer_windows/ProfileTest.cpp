// The window layout and the column widths: defaults on a first start, what the user left
// at close comes back at the next start, and a start that fails leaves the profile alone.

#include "ViewerFixture.h"

#include "FileListView.h"
#include "MainFrame.h"
#include "SearchResultView.h"
#include "ViewerProfile.h"

#include <QHeaderView>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <sys/stat.h>

class ProfileTest : public CViewerTest {
protected:
    std::vector<int> Layout() const
    {
        const QList<int> cols = Frame().OuterSplitter()->sizes();
        const QList<int> rows = Frame().InnerSplitter()->sizes();
        return {Frame().width(), Frame().height(), cols.value(0), rows.value(0)};
    }
    std::vector<int> Widths(CReportListView* view) const
    {
        return {view->header()->sectionSize(0), view->header()->sectionSize(1), view->header()->sectionSize(2)};
    }
};

TEST_F(ProfileTest, FirstStartUsesTheDefaults)
{
    EXPECT_EQ(Layout(), (std::vector<int>{1000, 800, 300, 300}));
    EXPECT_EQ(Widths(Frame().ListView()), (std::vector<int>{200, 100, 80}));
    EXPECT_EQ(Widths(Frame().SearchView()), (std::vector<int>{200, 100, 80}));
    // The right column and the lower row take what is left.
    EXPECT_GT(Frame().OuterSplitter()->sizes().value(1), 500);
    EXPECT_GT(Frame().InnerSplitter()->sizes().value(1), 100);
}

TEST_F(ProfileTest, LayoutAndColumnWidthsSurviveARestart)
{
    Frame().resize(900, 700);
    QApplication::processEvents();
    Frame().OuterSplitter()->setSizes({250, 600});
    Frame().InnerSplitter()->setSizes({220, 300});
    Frame().ListView()->header()->resizeSection(0, 321);
    Frame().ListView()->header()->resizeSection(2, 55);
    Frame().SearchView()->header()->resizeSection(1, 144);
    QApplication::processEvents();
    const std::vector<int> before = Layout();
    EXPECT_EQ(before[2], 250);
    EXPECT_EQ(before[3], 220);
    Stop();
    EXPECT_EQ(CViewerProfile::GetInt("TreeView", "Width", 0), 250);
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "Height", 0), 220);
    EXPECT_EQ(CViewerProfile::GetInt("ListView", "NameWidth", 0), 321);

    Start();
    QApplication::processEvents();
    EXPECT_EQ(Layout(), before);
    EXPECT_EQ(Widths(Frame().ListView()), (std::vector<int>{321, 100, 55}));
    EXPECT_EQ(Widths(Frame().SearchView()), (std::vector<int>{200, 144, 80}));
}

TEST_F(ProfileTest, AStartThatFailsLeavesTheProfileAsItWas)
{
    const std::string profile =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quorrin", "Quorrin").fileName().toStdString();
    const std::string folder = m_dir / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string missing = m_dir / "missing.qdx";
    const struct {
        const char* m_what;
        std::string m_file;
        QString m_message;
    } cases[] = {
        {"missing", missing, QString::fromStdString(missing) + " が見つかりませんでした。"},
        {"folder", folder, "カタログファイル (*.qdx) 以外は開けません: " + QString::fromStdString(folder)},
    };
    const auto failedStart = [&](const auto& c) {
        m_prompts.m_messages.clear();
        std::string program = "Quorrin", file = c.m_file;
        char* argv[] = {program.data(), file.data(), nullptr};
        EXPECT_EQ(RunQuorrin(2, argv, m_prompts, m_clipboard), 1) << c.m_what;
        EXPECT_EQ(m_prompts.Texts(), QStringList{c.m_message}) << c.m_what;
    };

    // No session yet: there is still no profile after the failed starts.
    Stop();
    QSettings().clear();
    QSettings().sync();
    ::unlink(profile.c_str());
    for (const auto& c : cases) {
        failedStart(c);
        EXPECT_FALSE(FileExists(profile)) << c.m_what;
    }

    // A session left its sizes; the windows of the failed starts, never shown, leave them.
    Start();
    Frame().resize(900, 700);
    QApplication::processEvents();
    Frame().OuterSplitter()->setSizes({250, 600});
    Frame().InnerSplitter()->setSizes({220, 300});
    Frame().ListView()->header()->resizeSection(0, 321);
    Frame().SearchView()->header()->resizeSection(1, 144);
    Stop();
    const std::string before = ReadFileBytes(profile);
    ASSERT_NE(before.find("321"), std::string::npos);
    for (const auto& c : cases) {
        failedStart(c);
        EXPECT_EQ(ReadFileBytes(profile), before) << c.m_what;
    }
}
