// The timer display: plain numbers while reading folders, "x / y" pairs while saving,
// the file field written before the folder field, other phases leave the fields alone.

#include "DialogTestSupport.h"
#include "FakeUserPrompts.h"
#include "ProgressCounters.h"
#include "Status.h"

#include <gtest/gtest.h>

namespace {
// Calls the display directly with counters filled by hand, so no worker or event loop is involved.
// m_prompts is declared before m_pDlg and so outlives the dialog that refers to it.
class TimerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four different values, so a field that reads the wrong counter shows a wrong number.
        m_progress.m_scannedFolders.store(1234);
        m_progress.m_scannedFiles.store(98765432100LL);  // beyond 32 bits
        m_progress.m_storedFolders.store(12);
        m_progress.m_storedFiles.store(345);
        m_pDlg = std::make_unique<CBrindletDlg>(m_prompts);
        m_pStatus = m_pDlg->GetStatus();
        for (int id : {CStatus::IDC_FOLDERS, CStatus::IDC_FILES}) {
            QLineEdit* pEdit = Edit(*m_pStatus, id);
            // textChanged fires only when the text differs, so m_writes records the order of real
            // changes; writing the same text again adds nothing.
            QObject::connect(pEdit, &QLineEdit::textChanged, pEdit, [this, id] { m_writes.push_back(id); });
        }
    }
    CProgressCounters m_progress;
    CFakeUserPrompts m_prompts;
    std::unique_ptr<CBrindletDlg> m_pDlg;
    CStatus* m_pStatus = nullptr;
    std::vector<int> m_writes;
};
}  // namespace

TEST_F(TimerDisplayTest, ReadingPhaseShowsPlainNumbers)
{
    m_pDlg->DisplayProgress(CSaveJob::Phase::PHASE_READING, m_progress);
    EXPECT_EQ(m_pStatus->GetFolders(), QStringLiteral("1234"));
    EXPECT_EQ(m_pStatus->GetFiles(), QStringLiteral("98765432100"));
    EXPECT_EQ(m_writes, (std::vector<int>{CStatus::IDC_FILES, CStatus::IDC_FOLDERS}));
}

TEST_F(TimerDisplayTest, SavingPhaseShowsStoredOverScanned)
{
    m_pDlg->DisplayProgress(CSaveJob::Phase::PHASE_SAVING, m_progress);
    // Stored comes first and scanned second: 12 of the 1234 folders found have been saved.
    EXPECT_EQ(m_pStatus->GetFolders(), QStringLiteral("12 / 1234"));
    EXPECT_EQ(m_pStatus->GetFiles(), QStringLiteral("345 / 98765432100"));
    EXPECT_EQ(m_writes, (std::vector<int>{CStatus::IDC_FILES, CStatus::IDC_FOLDERS}));
}

TEST_F(TimerDisplayTest, OtherPhasesLeaveTheFieldsUnchanged)
{
    m_pDlg->DisplayProgress(CSaveJob::Phase::PHASE_READING, m_progress);
    // Drops the two writes of the reading phase, so whatever is recorded after this comes from the
    // calls under test.
    m_writes.clear();
    m_pDlg->DisplayProgress(CSaveJob::Phase(2), m_progress);
    m_pDlg->DisplayProgress(CSaveJob::Phase(-1), m_progress);
    // Neither cast value may write anything, so the numbers from the reading phase stay on show.
    EXPECT_TRUE(m_writes.empty());
    EXPECT_EQ(m_pStatus->GetFolders(), QStringLiteral("1234"));
}

TEST_F(TimerDisplayTest, TimerWithoutAJobChangesNothing)
{
    // Without a job there are no counts to display, so a stray tick has to return without writing.
    m_pDlg->OnTimer();
    EXPECT_TRUE(m_writes.empty());
}

TEST_F(TimerDisplayTest, TimerIsTheProgressTimerAt100ms)
{
    auto* pTimer = m_pDlg->findChild<QTimer*>(QString::number(CBrindletDlg::TIMER_PROGRESS));
    ASSERT_NE(pTimer, nullptr);
    EXPECT_EQ(pTimer->interval(), 100);
    // The timer exists from construction but must not tick before a save starts.
    EXPECT_FALSE(pTimer->isActive());
}

TEST(ProgressTexts, ElapsedTimeInWholeSeconds)
{
    // Milliseconds are cut off, not rounded: 59999 is still 0:59. Minutes get a leading zero only
    // behind hours, so 3723000 ms, or 3723 s, gives 1:02:03. Hours run on past a day, and a
    // negative time shows as 0:00.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0:00"},       {999, "0:00"},      {12000, "0:12"},      {59999, "0:59"},      {60000, "1:00"},
        {754000, "12:34"}, {3599999, "59:59"}, {3600000, "1:00:00"}, {3723000, "1:02:03"}, {363599000, "100:59:59"},
        {-5, "0:00"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(ElapsedText(ms), QString::fromUtf8(text)) << ms;
}

TEST(ProgressTexts, EntriesPerSecondGroupedByThousands)
{
    // The rate is entries * 1000 / ms, rounded down: 5 in 2000 ms is 2.5 and shows 2, while 7 in 3
    // ms gives 2,333. A time of 0 ms gives 0 instead of a division by zero. The last case does not
    // fit in 32 bits.
    const struct {
        qint64 entries;
        qint64 ms;
        const char* text;
    } cases[] = {
        {0, 0, "毎秒 0 件"},
        {100, 0, "毎秒 0 件"},
        {0, 5000, "毎秒 0 件"},
        {5, 2000, "毎秒 2 件"},
        {999, 1000, "毎秒 999 件"},
        {1000, 1000, "毎秒 1,000 件"},
        {12345, 1000, "毎秒 12,345 件"},
        {7, 3, "毎秒 2,333 件"},
        {1234567, 100, "毎秒 12,345,670 件"},
        {98765432100LL, 1000, "毎秒 98,765,432,100 件"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RateText(c.entries, c.ms), QString::fromUtf8(c.text)) << c.entries << " / " << c.ms;
}

// キャンセル, Esc and the close box leave the progress dialog up and ask its owner to stop
// the job; the owner greys キャンセル once it has.
TEST(StatusDialog, CancelEscAndCloseBoxAskToStopInsteadOfHiding)
{
    CStatus status(nullptr);
    status.show();
    int requests = 0;
    // The counter stands in for the owner. Nobody stops anything here, so the dialog's own
    // reaction to the three ways is seen alone.
    QObject::connect(&status, &CStatus::CancelRequested, [&requests] { ++requests; });
    Button(status, CStatus::IDCANCEL)->click();
    QTest::keyClick(&status, Qt::Key_Escape);
    // close() returns false when the dialog refuses the close event, so the close box asks and
    // hides nothing.
    EXPECT_FALSE(status.close());
    EXPECT_EQ(requests, 3);
    EXPECT_TRUE(status.isVisible());
    // The requests above did not grey the button; the owner does that with this call.
    status.EnableCancel(false);
    EXPECT_FALSE(Button(status, CStatus::IDCANCEL)->isEnabled());

    // The two new fields are read-only, like the others.
    for (int id : {CStatus::IDC_ELAPSED, CStatus::IDC_RATE}) {
        ASSERT_NE(Edit(status, id), nullptr) << id;
        EXPECT_TRUE(Edit(status, id)->isReadOnly()) << id;
    }
    status.SetElapsed(QStringLiteral("0:12"));
    status.SetRate(QStringLiteral("毎秒 12,345 件"));
    EXPECT_EQ(status.GetElapsed(), QStringLiteral("0:12"));
    EXPECT_EQ(status.GetRate(), QStringLiteral("毎秒 12,345 件"));
}
