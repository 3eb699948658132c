// The progress dialog during a real save: the folder count moves while folders are read
// (also where none is done yet, as in a deep chain) at one thread and at four, the folder
// being read, the bar of the saving phase, and a rate that never comes from a near-zero
// time.

#include "DialogTestSupport.h"
#include "FakeUserPrompts.h"
#include "Status.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {
// A chain of folders, one inside the other, each holding one file: no folder is done
// before the last one is read.
void MakeChain(const QString& top, int depth)
{
    QDir().mkpath(top);
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    ::close(fd);
}

qint64 Number(const QString& text)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^([0-9,]+)")).match(text);
    return match.hasMatch() ? match.captured(1).remove(QLatin1Char(',')).toLongLong() : -1;
}

// Holds the job's thread when the listed count reaches each of stops, until Release() (or
// the dialog stops the job, or 30 s pass, so a broken test cannot hang).
class CListedHold {
public:
    CListedHold(CBrindletDlg& dlg, const std::vector<int64_t>& stops) : m_pFlags(std::make_shared<CFlags>())
    {
        std::shared_ptr<CFlags> pFlags = m_pFlags;
        CBrindletDlg* pDlg = &dlg;
        CSaveToolTestOptions options;
        options.m_listedHook = [pFlags, pDlg, stops](int64_t listed) {
            if (std::find(stops.begin(), stops.end(), listed) == stops.end())
                return;
            pFlags->m_nHeldAt.store(listed);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (pFlags->m_nReleased.load() < listed && !pDlg->IsStopping() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        dlg.SetTestOptions(std::move(options));
    }
    bool HeldAt(int64_t listed) const { return m_pFlags->m_nHeldAt.load() == listed; }
    void Release(int64_t listed) { m_pFlags->m_nReleased.store(listed); }

private:
    struct CFlags {
        std::atomic<int64_t> m_nHeldAt{0};
        std::atomic<int64_t> m_nReleased{0};
    };
    std::shared_ptr<CFlags> m_pFlags;
};

class ProgressTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::unique_ptr<CBrindletDlg> StartSave(const QString& target, const std::function<void(CBrindletDlg&)>& prepare)
    {
        auto pDlg = std::make_unique<CBrindletDlg>(m_prompts);
        pDlg->SetThreads(GetParam());
        prepare(*pDlg);
        pDlg->show();
        Edit(*pDlg, CBrindletDlg::IDC_TARGET)->setText(target);
        Edit(*pDlg, CBrindletDlg::IDC_SAVETO)->setText(m_dir.filePath(QStringLiteral("out.qdx")));
        Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
        return pDlg;
    }
    bool WaitForEnd(CBrindletDlg& dlg)
    {
        return WaitFor([&] { return !dlg.IsJobRunning() && !m_prompts.m_messages.empty(); });
    }

    QTemporaryDir m_dir;
    CFakeUserPrompts m_prompts;
};
}  // namespace

// The count was once made as folders were done: in a deep chain it stayed 0 while the
// files went on counting. Now every folder counts once its entries are read; the parallel
// scan's workers add theirs in batches of at most 256 entries.
TEST_P(ProgressTest, FolderCountMovesWhileAChainOfFoldersIsRead)
{
    constexpr int DEPTH = 1500;
    const QString target = m_dir.filePath(QStringLiteral("t"));
    MakeChain(target, DEPTH);
    std::unique_ptr<CListedHold> hold;
    auto pDlg = StartSave(target, [&](CBrindletDlg& dlg) {
        hold = std::make_unique<CListedHold>(dlg, std::vector<int64_t>{600, 1200});
    });
    CStatus* pStatus = pDlg->GetStatus();

    ASSERT_TRUE(WaitFor([&] { return hold->HeldAt(600); }));
    pDlg->OnTimer();  // also asks for the folder being read
    hold->Release(600);
    ASSERT_TRUE(WaitFor([&] { return hold->HeldAt(1200); }));
    pDlg->OnTimer();
    const qint64 folders = Number(pStatus->GetFolders());
    const qint64 files = Number(pStatus->GetFiles());
    EXPECT_GE(folders, 1200 - 1 - 256) << pStatus->GetFolders().toStdString();
    EXPECT_LE(folders, DEPTH);
    EXPECT_GE(files, 1200 - 256);
    EXPECT_FALSE(pStatus->IsBarShown());  // reading: no total known yet

    // The folder being read: a path below the 600th folder, with the target in front,
    // shortened in the middle on screen and whole in the tooltip.
    const QString current = pStatus->GetCurrentFolder();
    EXPECT_TRUE(current.startsWith(target + QStringLiteral("/d/d/"))) << current.toStdString();
    EXPECT_GE(current.count(QStringLiteral("/d")), 600);
    auto* pLine = pStatus->findChild<CElidedLabel*>(QString::number(CStatus::IDC_CURRENT_FOLDER));
    ASSERT_NE(pLine, nullptr);
    EXPECT_TRUE(pLine->ShownText().contains(QChar(0x2026))) << pLine->ShownText().toStdString();
    EXPECT_LE(pLine->fontMetrics().horizontalAdvance(pLine->ShownText()), pLine->width());
    EXPECT_EQ(pLine->toolTip(), current);

    hold->Release(1200);
    ASSERT_TRUE(WaitForEnd(*pDlg));
    EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("完了しました")});
    EXPECT_EQ(pStatus->GetFolders(), QStringLiteral("%1 / %1").arg(DEPTH));
    EXPECT_EQ(pStatus->GetFiles(), QStringLiteral("%1 / %1").arg(DEPTH));
    EXPECT_TRUE(pStatus->IsBarShown());
    EXPECT_EQ(pStatus->BarPermille(), 1000);
}

// The saving phase knows its total: the bar shows the records written of it.
TEST_P(ProgressTest, SavingPhaseShowsABarOfTheRecordsWritten)
{
    const QString target = m_dir.filePath(QStringLiteral("small"));
    MakeSmallTree(target);
    std::unique_ptr<CWorkerHold> hold;
    auto pDlg = StartSave(target, [&](CBrindletDlg& dlg) { hold = std::make_unique<CWorkerHold>(dlg, "Saving"); });
    ASSERT_TRUE(WaitFor([&] { return hold->IsHeld(); }));
    pDlg->OnTimer();
    EXPECT_TRUE(pDlg->GetStatus()->IsBarShown());
    EXPECT_TRUE(pDlg->GetStatus()->GetCurrentFolder().isEmpty());  // nothing is read any more
    hold->Release();
    ASSERT_TRUE(WaitForEnd(*pDlg));
    EXPECT_EQ(pDlg->GetStatus()->BarPermille(), 1000);
}

// A tiny tree is saved in a few milliseconds: its rate is that of a second at least,
// never the entries over a near-zero time (which once read "毎秒 71,500,714 件").
TEST_P(ProgressTest, FinalRateOfATinyTreeIsSane)
{
    const QString target = m_dir.filePath(QStringLiteral("small"));
    MakeSmallTree(target);  // 3 folders and 4 files
    // The timer sees the saving phase start, which then ends a moment later.
    std::unique_ptr<CWorkerHold> hold;
    auto pDlg = StartSave(target, [&](CBrindletDlg& dlg) { hold = std::make_unique<CWorkerHold>(dlg, "Saving"); });
    ASSERT_TRUE(WaitFor([&] { return hold->IsHeld(); }));
    pDlg->OnTimer();
    hold->Release();
    ASSERT_TRUE(WaitForEnd(*pDlg));
    const QString rate = pDlg->GetStatus()->GetRate();
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^毎秒 ([0-9,]+) 件$")).match(rate);
    ASSERT_TRUE(match.hasMatch()) << rate.toStdString();
    const qint64 perSecond = match.captured(1).remove(QLatin1Char(',')).toLongLong();
    EXPECT_LE(perSecond, 7) << rate.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Threads, ProgressTest, ::testing::Values(1, 4), [](const ::testing::TestParamInfo<int>& info) {
    return std::to_string(info.param) + "Threads";
});

// The running rate: the entries over the last few seconds, over a second at least.
TEST(RateMeter, OverTheLastSecondsAndNeverANearZeroTime)
{
    const struct {
        const char* what;
        std::vector<std::pair<qint64, qint64>> samples;  // after Restart(0, 0)
        qint64 perSecond;
    } cases[] = {
        {"nothing yet", {}, 0},
        {"a burst in the first milliseconds", {{2, 5000}}, 5000},
        {"half a second", {{500, 1000}}, 1000},
        {"steady", {{1000, 100}, {2000, 200}, {3000, 300}}, 100},
        {"only the window counts",
         {{1000, 1000}, {2000, 2000}, {3000, 3000}, {4000, 3100}, {5000, 3200}, {6000, 3300}},
         100},
        {"a pause", {{1000, 100}, {2000, 100}, {3000, 100}, {4000, 100}, {5000, 100}}, 0},
    };
    for (const auto& c : cases) {
        CRateMeter meter;
        meter.Restart(0, 0);
        for (const auto& [ms, entries] : c.samples)
            meter.Add(ms, entries);
        EXPECT_EQ(meter.PerSecond(), c.perSecond) << c.what;
    }
    // A phase that starts later starts counting from its own first sample.
    CRateMeter saving;
    saving.Restart(10000, 900);
    saving.Add(10050, 1000);
    EXPECT_EQ(saving.PerSecond(), 100);
}
