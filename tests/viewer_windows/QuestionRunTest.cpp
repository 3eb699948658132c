// The run of a question as the duplicates and copies windows show it: each way a question
// ends (a complete result with its catalogs, cancelled, out of memory, an exception) with the
// status it leaves and the callback it calls; a run stopped half-way that shows nothing and
// hands nothing over, and runs whole the next time; the duplicates window closed while its
// search runs, which leaves no progress bar nor 中止 behind for when it is shown again.

#include "ViewerFixture.h"

#include "DuplicatesWindow.h"
#include "QuestionRun.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

struct CAnswer {
    int m_nValue = 0;
    bool m_bCancelled = false;
};

enum class Outcome { complete, cancelled, noMemory, exception, silentException };

class QuestionRunTest : public ::testing::Test {
protected:
    // Waits for the hand-over; false when none came.
    bool WaitForEnd()
    {
        return QTest::qWaitFor([this] { return m_done.has_value() || m_ended.has_value(); }, 20000);
    }

    QWidget m_window;
    QLabel* m_status = new QLabel(&m_window);
    QProgressBar* m_progress = new QProgressBar(&m_window);
    QPushButton* m_cancel = new QPushButton(&m_window);
    std::optional<int> m_done;  // the value handed over
    std::vector<CKeyCatalog> m_catalogs;
    std::optional<QString> m_ended;  // the failure text
    CQuestionRun<CAnswer> m_run{*m_status, *m_progress, *m_cancel,
                                [this](CAnswer answer, std::vector<CKeyCatalog> catalogs) {
                                    EXPECT_FALSE(m_run.IsRunning());
                                    m_done = answer.m_nValue;
                                    m_catalogs = std::move(catalogs);
                                },
                                [this](const QString& failure) {
                                    EXPECT_FALSE(m_run.IsRunning());
                                    m_ended = failure;
                                }};
};

TEST_F(QuestionRunTest, EachEndGivesItsStatusAndCallback)
{
    const struct {
        Outcome m_outcome;
        const char* m_status;
        std::optional<QString> m_failure;  // none: a complete result
    } cases[] = {
        {Outcome::complete, "検索が終わりました", std::nullopt},
        {Outcome::cancelled, "検索を中止しました", QString()},
        {Outcome::noMemory, "検索できませんでした", QStringLiteral("メモリが足りないため、検索できませんでした。")},
        {Outcome::exception, "検索できませんでした", QStringLiteral("カタログが壊れています")},
        // A failure that says nothing is a failure still, not an empty answer.
        {Outcome::silentException, "検索できませんでした",
         QStringLiteral("予期しないエラーのため、検索できませんでした。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_status);
        m_done.reset();
        m_ended.reset();
        m_catalogs.clear();
        const std::vector<CKeyCatalog> asked = {{"/a.qdx", u"A"}, {"/b.qdx", u"B"}};
        QString failure;
        const Outcome outcome = c.m_outcome;
        ASSERT_TRUE(m_run.Start(
            asked,
            [outcome](const std::vector<CKeyCatalog>& catalogs, const std::atomic<bool>&, CProgressCounters&) {
                switch (outcome) {
                case Outcome::noMemory:
                    throw std::bad_alloc();
                case Outcome::exception:
                    throw std::runtime_error("カタログが壊れています");
                case Outcome::silentException:
                    throw std::runtime_error("");
                default:
                    return CAnswer{int(catalogs.size()), outcome == Outcome::cancelled};
                }
            },
            failure));
        EXPECT_TRUE(m_run.IsRunning());
        EXPECT_FALSE(m_progress->isHidden());
        EXPECT_FALSE(m_cancel->isHidden());
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(m_status->text(), QString::fromUtf8(c.m_status));
        EXPECT_TRUE(m_progress->isHidden());
        EXPECT_TRUE(m_cancel->isHidden());
        if (c.m_failure) {
            EXPECT_FALSE(m_done);
            EXPECT_EQ(m_ended, c.m_failure);
        } else {
            EXPECT_FALSE(m_ended);
            EXPECT_EQ(m_done, 2);  // the work saw the catalogs asked
            ASSERT_EQ(m_catalogs.size(), 2u);
            EXPECT_EQ(m_catalogs[1].m_strPath, "/b.qdx");
        }
    }
}

TEST_F(QuestionRunTest, AStoppedRunShowsNothingAndTheNextRunsWhole)
{
    // The work ends only when cancelled: Stop must cancel it, wait for it and drop its end.
    const auto untilCancelled = [](const std::vector<CKeyCatalog>&, const std::atomic<bool>& cancel,
                                   CProgressCounters&) {
        while (!cancel.load())
            std::this_thread::yield();
        return CAnswer{1, false};  // complete, as a work that ended just then would say
    };
    QString failure;
    EXPECT_TRUE(m_progress->isHidden());  // until a run starts
    EXPECT_TRUE(m_cancel->isHidden());
    ASSERT_TRUE(m_run.Start({{"/a.qdx", u"A"}}, untilCancelled, failure));
    m_run.Cancel();
    EXPECT_EQ(m_status->text(), QStringLiteral("検索を中止しています..."));
    EXPECT_TRUE(m_run.IsCancelRequested());
    m_run.Stop();
    EXPECT_FALSE(m_run.IsRunning());
    EXPECT_EQ(m_status->text(), QStringLiteral("検索を中止しました"));
    EXPECT_TRUE(m_progress->isHidden());
    EXPECT_TRUE(m_cancel->isHidden());

    // The stopped run's queued end is still on its way; the next run's end is the only one.
    ASSERT_TRUE(m_run.Start(
        {{"/b.qdx", u"B"}},
        [](const std::vector<CKeyCatalog>&, const std::atomic<bool>&, CProgressCounters&) {
            return CAnswer{2, false};
        },
        failure));
    ASSERT_TRUE(WaitForEnd());
    QTest::qWait(0);
    EXPECT_EQ(m_done, 2);
    EXPECT_FALSE(m_ended);
    ASSERT_EQ(m_catalogs.size(), 1u);
    EXPECT_EQ(m_catalogs[0].m_strPath, "/b.qdx");
    EXPECT_EQ(m_status->text(), QStringLiteral("検索が終わりました"));
}

class QuestionRunWindowTest : public CViewerTest {};

TEST_F(QuestionRunWindowTest, ClosingTheDuplicatesWindowMidSearchLeavesNoProgressBehind)
{
    CDuplicatesWindow::CSources sources;
    sources.m_strLibraryFolder = m_dir / "library";
    sources.m_openCatalog = [this] { return std::string(m_dir / "none.qdx"); };
    CDuplicatesWindow window(*m_pApp, m_prompts, std::move(sources));
    window.SetScope(CDuplicatesWindow::Scope::open);
    window.show();
    // No event is handled between the start and the close: the hand-over cannot have come.
    ASSERT_TRUE(window.StartSearch());
    window.close();
    EXPECT_FALSE(window.IsSearchRunning());
    window.show();
    EXPECT_TRUE(window.findChild<QProgressBar*>(QStringLiteral("DuplicatesProgress"))->isHidden());
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("DuplicatesCancel"))->isHidden());
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("DuplicatesSearch"))->isEnabled());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("DuplicatesStatus"))->text(),
              QStringLiteral("検索を中止しました"));
}

}  // namespace
