// ハッシュも記録 (IDC_HASH): off until the user ticks it, remembered when the user does (not
// when the command line does), a save that then hashes as a phase of its own and says under
// 完了しました what it could not hash, and the progress dialog's files in that phase.

#include "DialogTestSupport.h"
#include "FakeUserPrompts.h"
#include "ProgressCounters.h"
#include "Status.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTemporaryDir>

#include <mutex>

namespace {
QCheckBox* HashBox(const CBrindletDlg& dlg) { return FindControl<QCheckBox>(dlg, CBrindletDlg::IDC_HASH); }
}  // namespace

TEST(HashCheckBox, IsRememberedAndHashesAsAPhaseOfItsOwn)
{
    ClearProfile();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    MakeSmallTree(target);
    const QString result = dir.filePath(QStringLiteral("catalog.qdx"));
    CFakeUserPrompts prompts;
    {
        CBrindletDlg dlg(prompts);
        ASSERT_TRUE(HashBox(dlg));
        EXPECT_FALSE(HashBox(dlg)->isChecked());
        dlg.SetHashChoice(true);  // as /hash does: for this dialog only
        EXPECT_TRUE(HashBox(dlg)->isChecked());
    }
    {
        CBrindletDlg dlg(prompts);
        EXPECT_FALSE(HashBox(dlg)->isChecked()) << "the command line's tick is not remembered";
        HashBox(dlg)->click();
    }
    CBrindletDlg dlg(prompts);
    dlg.show();
    ASSERT_TRUE(HashBox(dlg)->isChecked());
    // A file that changes once the folders are read has no hash.
    std::mutex mutex;
    std::vector<std::string> phases;
    CSaveToolTestOptions options;
    options.m_workerHook = [&](const char* text) {
        std::lock_guard lock(mutex);
        phases.emplace_back(text);
        if (phases.back() == "Hashing")
            WriteFile(target + QStringLiteral("/top.txt"), QByteArray("longer now"));
    };
    dlg.SetTestOptions(std::move(options));
    Edit(dlg, CBrindletDlg::IDC_TARGET)->setText(target);
    Edit(dlg, CBrindletDlg::IDC_SAVETO)->setText(result);
    Button(dlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsJobRunning() && !prompts.Texts().isEmpty(); }));
    EXPECT_EQ(prompts.Texts(),
              QStringList{QStringLiteral("完了しました\nハッシュを記録できなかったファイル: 読み取れないもの 0 個、"
                                         "読み取り中に変わったもの 1 個")});
    EXPECT_TRUE(dlg.LastSaveSucceeded());
    EXPECT_TRUE(dlg.LastSaveHadWarnings());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(phases, (std::vector<std::string>{"Reading folders", "Hashing", "Saving"}));
    }
    HashBox(dlg)->click();  // off for later tests
    ClearProfile();
}

// The fields are narrow: the files in the file field, the bytes on the line below them.
TEST(HashCheckBox, TheHashingPhaseShowsFilesInTheFileFieldAndKeepsTheFolders)
{
    CFakeUserPrompts prompts;
    CBrindletDlg dlg(prompts);
    CStatus* pStatus = dlg.GetStatus();
    CProgressCounters progress;
    SetCounter(progress.m_scannedFolders, 7);
    SetCounter(progress.m_hashedFiles, 3);
    SetCounter(progress.m_filesToHash, 10);
    SetCounter(progress.m_hashedBytes, 1500000000);
    SetCounter(progress.m_bytesToHash, 4500000000);
    dlg.DisplayProgress(CSaveJob::Phase::PHASE_HASHING, progress);
    EXPECT_EQ(pStatus->GetFiles(), QStringLiteral("3 / 10"));
    EXPECT_EQ(pStatus->GetFolders(), QStringLiteral("7")) << "the folders read show, even when no tick saw them read";
}
