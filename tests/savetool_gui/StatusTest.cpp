// The timer display: plain numbers while reading folders, "x / y" pairs while saving,
// the file field written before the folder field, other phases leave the fields alone.

#include "DialogTestSupport.h"
#include "FakeUserPrompts.h"
#include "ProgressCounters.h"
#include "Status.h"

#include <gtest/gtest.h>

namespace {
class TimerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_progress.m_scannedFolders.store(1234);
        m_progress.m_scannedFiles.store(98765432100LL);  // beyond 32 bits
        m_progress.m_storedFolders.store(12);
        m_progress.m_storedFiles.store(345);
        m_pDlg = std::make_unique<CBrindletDlg>(m_prompts);
        m_pStatus = m_pDlg->GetStatus();
        for (int id : {CStatus::IDC_FOLDERS, CStatus::IDC_FILES}) {
            QLineEdit* pEdit = Edit(*m_pStatus, id);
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
    EXPECT_EQ(m_pStatus->GetFolders(), QStringLiteral("12 / 1234"));
    EXPECT_EQ(m_pStatus->GetFiles(), QStringLiteral("345 / 98765432100"));
    EXPECT_EQ(m_writes, (std::vector<int>{CStatus::IDC_FILES, CStatus::IDC_FOLDERS}));
}

TEST_F(TimerDisplayTest, OtherPhasesLeaveTheFieldsUnchanged)
{
    m_pDlg->DisplayProgress(CSaveJob::Phase::PHASE_READING, m_progress);
    m_writes.clear();
    m_pDlg->DisplayProgress(CSaveJob::Phase(2), m_progress);
    m_pDlg->DisplayProgress(CSaveJob::Phase(-1), m_progress);
    EXPECT_TRUE(m_writes.empty());
    EXPECT_EQ(m_pStatus->GetFolders(), QStringLiteral("1234"));
}

TEST_F(TimerDisplayTest, TimerWithoutAJobChangesNothing)
{
    m_pDlg->OnTimer();
    EXPECT_TRUE(m_writes.empty());
}

TEST_F(TimerDisplayTest, TimerIsTheProgressTimerAt100ms)
{
    auto* pTimer = m_pDlg->findChild<QTimer*>(QString::number(CBrindletDlg::TIMER_PROGRESS));
    ASSERT_NE(pTimer, nullptr);
    EXPECT_EQ(pTimer->interval(), 100);
    EXPECT_FALSE(pTimer->isActive());
}
