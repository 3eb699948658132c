// 保存 (IDC_SAVE): the checks and their texts in order, the overwrite question, the job on its
// worker, the completion message, command-line start, stopping a job from the progress
// dialog, and closing during a job.

#include "CatalogLibrary.h"
#include "CatalogReader.h"
#include "DialogTestSupport.h"
#include "FakeUserPrompts.h"
#include "FolderInfo.h"
#include "ProgressCounters.h"
#include "Status.h"
#include "CatalogFormat.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The main-dialog controls that have to switch off and on together with a job. AllEnabled walks
// this list, so a control left out of it escapes the enabled checks made through that helper.
const int kControls[] = {CBrindletDlg::IDC_TARGET, CBrindletDlg::IDC_SAVETO, CBrindletDlg::IDC_BROWSE_TARGET,
                         CBrindletDlg::IDC_BROWSE_SAVETO, CBrindletDlg::IDC_SAVE};

// Each test gets a fresh temporary folder with a source tree and an empty "out" folder beside it,
// so Entries(m_strOut) shows exactly what a save left behind. The prompts object belongs to the
// fixture while the dialogs are locals of the test bodies, so it outlives the dialogs that hold on
// to it and can still be read after they are gone.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with paths
        // built from an invalid folder.
        ASSERT_TRUE(m_dir.isValid());
        m_strTarget = m_dir.filePath(QStringLiteral("target"));
        MakeSmallTree(m_strTarget);
        m_strOut = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(m_strOut);
        // Only the name is built here. A test that wants an earlier result writes the file itself;
        // if it existed from the start, interactive saves would stop at the overwrite question.
        m_strResult = m_strOut + QStringLiteral("/catalog.qdx");
    }

    // With bCommandLine set, nothing has been saved yet when this returns; the caller has to let
    // the event loop run. The paths pass through toStdString(), which gives UTF-8, so a test with
    // other bytes in its names must construct the dialog directly.
    std::unique_ptr<CBrindletDlg> MakeDialog(bool bCommandLine = false, const QString& target = QString(),
                                             const QString& saveTo = QString())
    {
        auto pDlg = std::make_unique<CBrindletDlg>(m_prompts, bCommandLine, target.toStdString(), saveTo.toStdString());
        pDlg->show();
        return pDlg;
    }
    static void Fill(CBrindletDlg& dlg, const QString& target, const QString& saveTo)
    {
        Edit(dlg, CBrindletDlg::IDC_TARGET)->setText(target);
        Edit(dlg, CBrindletDlg::IDC_SAVETO)->setText(saveTo);
    }
    // True when the whole list is in the given state. AllEnabled(dlg, false) is not the opposite
    // of AllEnabled(dlg, true): with one control on and the rest off, both return false. The
    // controls are looked up by object name, which is the decimal id, so each id in kControls must
    // belong to an existing child.
    static bool AllEnabled(const CBrindletDlg& dlg, bool bEnabled)
    {
        for (int id : kControls)
            if (dlg.findChild<QWidget*>(QString::number(id))->isEnabled() != bEnabled)
                return false;
        return true;
    }
    // Waits for both the job and the controls, so a test can click 保存 again straight afterwards.
    // It also holds before a job has started, so callers must start one first, or wait for some
    // sign of it.
    bool WaitForJobEnd(CBrindletDlg& dlg)
    {
        return WaitFor([&] { return !dlg.IsJobRunning() && AllEnabled(dlg, true); });
    }

    QTemporaryDir m_dir;
    QString m_strTarget;
    QString m_strOut;
    QString m_strResult;
    CFakeUserPrompts m_prompts;
};
}  // namespace

// The same dialog goes through all the cases, so a refused save must also leave it ready for the
// next attempt.
TEST_F(SaveTest, ChecksComeInOrderWithTheirTexts)
{
    auto pDlg = MakeDialog();
    const QString file = m_dir.filePath(QStringLiteral("plain.txt"));
    WriteFile(file);
    // The cases with two things wrong fix the order of the checks. With both fields empty the
    // target text comes, and a missing target is reported although the result name is empty too;
    // the result name is asked for only once the target is an existing folder.
    struct Case {
        QString m_strTarget, m_strSaveTo, m_strText;
    } cases[] = {
        {QString(), QString(), QStringLiteral("保存対象を設定してください")},
        {QString(), m_strResult, QStringLiteral("保存対象を設定してください")},
        {m_dir.filePath(QStringLiteral("missing")), QString(),
         QStringLiteral("保存対象のフォルダが見つかりません: ") + m_dir.filePath(QStringLiteral("missing"))},
        {file, m_strResult, QStringLiteral("保存対象としてフォルダを設定してください")},
        {m_strTarget, QString(), QStringLiteral("結果ファイル名を指定してください")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the size of 1 below means one message per click rather than a
        // running total.
        m_prompts.m_messages.clear();
        Fill(*pDlg, c.m_strTarget, c.m_strSaveTo);
        Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
        // The message is read right after the click without waiting, so the checks have to run
        // inside it. ASSERT guards the element access that follows, and the streamed text tells
        // which case failed.
        ASSERT_EQ(m_prompts.m_messages.size(), 1u) << c.m_strText.toStdString();
        EXPECT_EQ(m_prompts.m_messages[0].m_strText, c.m_strText);
        EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, QStringLiteral("Brindlet"));
        EXPECT_EQ(m_prompts.m_messages[0].m_buttons, IUserPrompts::Buttons::BUTTONS_OK);
        EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, pDlg.get());
        EXPECT_FALSE(pDlg->IsJobRunning());
        EXPECT_TRUE(AllEnabled(*pDlg, true));
        EXPECT_FALSE(pDlg->GetStatus()->isVisible());
    }
    // Three of the refused cases are followed by others with a result name set, so this one look
    // at the end covers them all: none may have created a file.
    EXPECT_TRUE(Entries(m_strOut).isEmpty());
}

TEST_F(SaveTest, RelativeTargetCountsFromTheCurrentFolder)
{
    auto pDlg = MakeDialog();
    // The current folder belongs to the whole process, so it is put back for the tests that run
    // after this one.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    Fill(*pDlg, QStringLiteral("target/"), m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    // EXPECT rather than ASSERT: a fatal failure would return here and leave the process in a
    // temporary folder that is about to be deleted.
    EXPECT_TRUE(WaitForJobEnd(*pDlg));
    QDir::setCurrent(previous);
    EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("完了しました")});
}

TEST_F(SaveTest, SuccessfulSaveShowsCompletionOnceAndFinalTotals)
{
    auto pDlg = MakeDialog();
    Fill(*pDlg, m_strTarget, m_strResult);
    // click() runs the handler before it returns, and the event loop does not turn before the
    // checks below, so they see the state in which the click left the dialog.
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();

    // While the job runs: IDC_SAVE…IDC_TARGET disabled, the progress dialog shown.
    EXPECT_TRUE(pDlg->IsJobRunning());
    EXPECT_TRUE(AllEnabled(*pDlg, false));
    EXPECT_TRUE(pDlg->GetStatus()->isVisible());

    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    EXPECT_FALSE(pDlg->GetStatus()->isVisible());
    // Comparing the whole list shows that the completion came exactly once and nothing else was
    // said. It also guards the access to element 0 below.
    ASSERT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("完了しました")});
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, QStringLiteral("Brindlet"));
    EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, pDlg.get());
    EXPECT_TRUE(pDlg->LastSaveSucceeded());

    // The totals are read back from the written file, so they check the catalog itself; the
    // progress fields are compared separately below.
    const CCatalogHeader header = LoadCatalog(m_strResult.toStdString()).m_header;
    EXPECT_EQ(header.m_folderTotal, 3);
    EXPECT_EQ(header.m_fileTotal, 4);
    // After the job the fields keep the final values of the saving phase.
    EXPECT_EQ(pDlg->GetStatus()->GetFolders(), QStringLiteral("3 / 3"));
    EXPECT_EQ(pDlg->GetStatus()->GetFiles(), QStringLiteral("4 / 4"));
    EXPECT_EQ(pDlg->GetStatus()->GetState(), QStringLiteral("Saving"));
    EXPECT_EQ(Entries(m_strOut), QStringList{QStringLiteral("catalog.qdx")});  // no temporary left

    // A second save from the same dialog works the same way.
    ASSERT_TRUE(QFile::remove(m_strResult));
    // The first result was removed just above, so no overwrite question comes up. The messages are
    // not cleared, which is why the list then holds two completions.
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    EXPECT_EQ(m_prompts.Texts(), (QStringList{QStringLiteral("完了しました"), QStringLiteral("完了しました")}));
}

TEST_F(SaveTest, FailureShowsTheErrorNotCompletion)
{
    auto pDlg = MakeDialog();
    // The target is valid but the folders above the result do not exist, so the message has to
    // come from opening the result file and must carry its full path and the reason.
    const QString unreachable = m_dir.filePath(QStringLiteral("no/such/folder/x.qdx"));
    Fill(*pDlg, m_strTarget, unreachable);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    // A list of one text also proves that no completion message follows the error.
    EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("Failed to open file:") + unreachable +
                                             QStringLiteral(" (ファイルまたはフォルダが見つかりません)")});
    EXPECT_FALSE(pDlg->LastSaveSucceeded());
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, QStringLiteral("Brindlet"));
    EXPECT_FALSE(pDlg->GetStatus()->isVisible());
}

TEST_F(SaveTest, ExistingResultAsksAndCancelStartsNothing)
{
    WriteFile(m_strResult, "earlier catalog");
    auto pDlg = MakeDialog();
    Fill(*pDlg, m_strTarget, m_strResult);
    // The answer must be queued before the click, because the question is asked inside it; the
    // checks below follow without waiting.
    m_prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_CANCEL);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(m_prompts.m_messages[0].m_strText,
              QStringLiteral("結果ファイル名:%1 は既に存在します。上書きしますか？").arg(m_strResult));
    EXPECT_EQ(m_prompts.m_messages[0].m_buttons, IUserPrompts::Buttons::BUTTONS_OK_CANCEL);
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, QStringLiteral("Brindlet"));
    EXPECT_FALSE(pDlg->IsJobRunning());
    EXPECT_TRUE(AllEnabled(*pDlg, true));
    // Cancel must leave the earlier file as it was, so the old contents are compared and not just
    // the file's presence.
    EXPECT_EQ(ReadFile(m_strResult), QByteArray("earlier catalog"));
}

TEST_F(SaveTest, ExistingResultAsksAndOkOverwrites)
{
    WriteFile(m_strResult, "earlier catalog");
    auto pDlg = MakeDialog();
    Fill(*pDlg, m_strTarget, m_strResult);
    m_prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_OK);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    // Two messages in this order: the question at index 0, then the completion at index 1.
    ASSERT_EQ(m_prompts.m_messages.size(), 2u);
    EXPECT_EQ(m_prompts.m_messages[0].m_buttons, IUserPrompts::Buttons::BUTTONS_OK_CANCEL);
    EXPECT_EQ(m_prompts.m_messages[1].m_strText, QStringLiteral("完了しました"));
    // The earlier contents were plain text, so reading a catalog with 4 files from this path shows
    // that the file was really replaced.
    EXPECT_EQ(LoadCatalog(m_strResult.toStdString()).m_header.m_fileTotal, 4);
}

TEST_F(SaveTest, ExistingFolderUnderTheResultNameAlsoAsks)
{
    auto pDlg = MakeDialog();
    // The result name is an existing folder here. Existence alone has to trigger the question,
    // whether or not the path is a regular file; the answer is Cancel, so no job starts on it.
    Fill(*pDlg, m_strTarget, m_strOut);
    m_prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_CANCEL);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    EXPECT_EQ(m_prompts.Texts(),
              QStringList{QStringLiteral("結果ファイル名:%1 は既に存在します。上書きしますか？").arg(m_strOut)});
}

TEST_F(SaveTest, CommandLineStartFillsFieldsAndSavesWithoutQuestion)
{
    // A file is already in place and no answer is queued. The single completion text at the end
    // shows that the command-line start did not ask.
    WriteFile(m_strResult, "earlier catalog");
    auto pDlg = MakeDialog(true, m_strTarget, m_strResult);
    EXPECT_EQ(Edit(*pDlg, CBrindletDlg::IDC_TARGET)->text(), m_strTarget);
    EXPECT_EQ(Edit(*pDlg, CBrindletDlg::IDC_SAVETO)->text(), m_strResult);
    // The save is posted, not run inside show: it starts from the event loop.
    EXPECT_FALSE(pDlg->IsJobRunning());
    // The posted save may not have begun yet, and WaitForJobEnd would then return at once because
    // no job is running. Waiting for the first message makes sure that the save has taken place.
    ASSERT_TRUE(WaitFor([&] { return !m_prompts.m_messages.empty(); }));
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("完了しました")});
    EXPECT_EQ(LoadCatalog(m_strResult.toStdString()).m_header.m_folderTotal, 3);
    // The dialog stays open afterwards, as in interactive use.
    EXPECT_TRUE(pDlg->isVisible());
}

TEST_F(SaveTest, CommandLineTargetThatIsNoFolderShowsTheCheck)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    auto pDlg = MakeDialog(true, missing, m_strResult);
    ASSERT_TRUE(WaitFor([&] { return !m_prompts.m_messages.empty(); }));
    // Gives a second message or a late job the time to show up before the exact list is compared.
    QTest::qWait(50);
    EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("保存対象のフォルダが見つかりません: ") + missing});
    EXPECT_EQ(Edit(*pDlg, CBrindletDlg::IDC_TARGET)->text(), missing);
    EXPECT_EQ(Edit(*pDlg, CBrindletDlg::IDC_SAVETO)->text(), m_strResult);
    EXPECT_FALSE(pDlg->IsJobRunning());
    EXPECT_TRUE(Entries(m_strOut).isEmpty());
}

TEST_F(SaveTest, InteractiveStartDoesNotSaveByItself)
{
    // The paths are passed but the command-line flag is off, so the fields must stay empty and
    // nothing may be posted.
    auto pDlg = MakeDialog(false, m_strTarget, m_strResult);
    // A posted save would need the event loop to start, so the loop runs for a while before the
    // test concludes that none was posted.
    QTest::qWait(100);
    EXPECT_TRUE(Edit(*pDlg, CBrindletDlg::IDC_TARGET)->text().isEmpty());
    EXPECT_TRUE(m_prompts.m_messages.empty());
    EXPECT_FALSE(pDlg->IsJobRunning());
}

TEST_F(SaveTest, DialogStaysResponsiveWhileTheJobRuns)
{
    auto pDlg = MakeDialog();
    // Set up before the click, so that the worker cannot pass the phase before the hold is in
    // place. Being declared after pDlg, it is destroyed first, while the dialog it was given still
    // exists.
    CWorkerHold hold(*pDlg, "Saving");
    Fill(*pDlg, m_strTarget, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    // The worker waits in the saving phase; the event loop goes on: the state text arrives,
    // the timer shows "stored / scanned" pairs, the fields stay disabled.
    ASSERT_TRUE(WaitFor([&] { return hold.IsHeld() && pDlg->GetStatus()->GetState() == QStringLiteral("Saving"); }));
    // A separate wait, because the numbers come with the timer and not with the state text. The
    // worker is held before storing anything, so the 4 scanned files show as "0 / 4".
    ASSERT_TRUE(WaitFor([&] { return pDlg->GetStatus()->GetFiles() == QStringLiteral("0 / 4"); }));
    EXPECT_EQ(pDlg->GetStatus()->GetFolders(), QStringLiteral("0 / 3"));
    // Elapsed time as minutes and seconds; nothing stored yet in this phase.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9]+:[0-5][0-9]$")).match(pDlg->GetStatus()->GetElapsed()).hasMatch())
        << pDlg->GetStatus()->GetElapsed().toStdString();
    EXPECT_EQ(pDlg->GetStatus()->GetRate(), QStringLiteral("毎秒 0 件"));
    EXPECT_TRUE(AllEnabled(*pDlg, false));
    EXPECT_TRUE(pDlg->IsJobRunning());
    // Clicking disabled 保存 again does nothing.
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    // Neither a question nor a completion may have appeared: the click on the disabled button is
    // ignored, and the first job is still held.
    EXPECT_TRUE(m_prompts.m_messages.empty());

    // The held worker cannot finish by itself, so the release has to come before the wait for the
    // end.
    hold.Release();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("完了しました")});
}

TEST_F(SaveTest, ReadingPhaseShowsPlainCounts)
{
    auto pDlg = MakeDialog();
    CWorkerHold hold(*pDlg, "Reading folders");
    Fill(*pDlg, m_strTarget, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(
        WaitFor([&] { return hold.IsHeld() && pDlg->GetStatus()->GetState() == QStringLiteral("Reading folders"); }));
    // While folders are being read there is no total to compare with, so the field holds a lone
    // number and not a pair. Held in this phase, the worker has counted nothing yet.
    ASSERT_TRUE(WaitFor([&] { return pDlg->GetStatus()->GetFiles() == QStringLiteral("0"); }));
    EXPECT_EQ(pDlg->GetStatus()->GetFolders(), QStringLiteral("0"));
    EXPECT_EQ(pDlg->GetStatus()->GetRate(), QStringLiteral("毎秒 0 件"));
    hold.Release();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    // The last display after the job: every entry saved, at some rate.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^毎秒 [0-9,]+ 件$")).match(pDlg->GetStatus()->GetRate()).hasMatch())
        << pDlg->GetStatus()->GetRate().toStdString();
}

namespace {
// Shared by the tests of a declined and a confirmed stop.
const QString kStopQuestion = QStringLiteral("保存を中止しますか？");

// The three ways of pressing the progress dialog's キャンセル.
enum class CancelWay { button, escape, closeBox };
// The question is asked and answered before this returns, so the caller must have queued the
// answer first. The three ways are expected to end in the same question, which lets the callers
// run the same checks for each.
void PressCancel(CStatus& status, CancelWay way)
{
    switch (way) {
    case CancelWay::button:
        Button(status, CStatus::IDCANCEL)->click();
        break;
    case CancelWay::escape:
        QTest::keyClick(&status, Qt::Key_Escape);
        break;
    case CancelWay::closeBox:
        // The result of close() is not looked at: the dialog refuses to close and asks instead,
        // and the callers check what follows from that.
        status.close();
        break;
    }
}
}  // namespace

TEST_F(SaveTest, ProgressCancelDeclinedLetsTheJobGoOn)
{
    auto pDlg = MakeDialog();
    Fill(*pDlg, m_strTarget, m_strResult);
    // One dialog serves all three rounds, so a declined stop must leave nothing behind that
    // disturbs the next save.
    for (CancelWay way : {CancelWay::button, CancelWay::escape, CancelWay::closeBox}) {
        SCOPED_TRACE(int(way));
        m_prompts.m_messages.clear();
        // The previous round saved to this name. Without the removal, the overwrite question would
        // come first and take the queued answer meant for the stop question.
        QFile::remove(m_strResult);
        CWorkerHold hold(*pDlg, "Saving");
        Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
        ASSERT_TRUE(WaitFor([&] { return hold.IsHeld(); }));
        m_prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_CANCEL);
        PressCancel(*pDlg->GetStatus(), way);
        ASSERT_EQ(m_prompts.Texts(), QStringList{kStopQuestion});
        EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, QStringLiteral("Brindlet"));
        EXPECT_EQ(m_prompts.m_messages[0].m_buttons, IUserPrompts::Buttons::BUTTONS_OK_CANCEL);
        EXPECT_EQ(m_prompts.m_messages[0].m_icon, IUserPrompts::Icon::ICON_QUESTION);
        EXPECT_TRUE(pDlg->GetStatus()->isVisible());
        EXPECT_TRUE(pDlg->IsJobRunning());
        // A declined question must not leave a stop request behind; otherwise the job would end as
        // cancelled once it is released.
        EXPECT_FALSE(pDlg->IsStopping());
        hold.Release();
        ASSERT_TRUE(WaitForJobEnd(*pDlg));
        EXPECT_EQ(m_prompts.Texts(), (QStringList{kStopQuestion, QStringLiteral("完了しました")}));
        EXPECT_TRUE(pDlg->LastSaveSucceeded());
        EXPECT_EQ(LoadCatalog(m_strResult.toStdString()).m_header.m_fileTotal, 4);
        EXPECT_FALSE(pDlg->GetStatus()->isVisible());
    }
}

// Confirmed in either phase, by any of the three ways: the job ends as cancelled, the
// earlier catalog is byte for byte what it was, no temporary stays, "中止しました" is said,
// and the dialog is ready for the next save.
TEST_F(SaveTest, ProgressCancelConfirmedStopsTheJobAndKeepsTheEarlierCatalog)
{
    // Not the full product of phases and ways: the button is tried in both phases, Esc only while
    // saving, the close box only while reading.
    const struct {
        const char* phase;
        CancelWay way;
    } cases[] = {{"Reading folders", CancelWay::button},
                 {"Saving", CancelWay::button},
                 {"Saving", CancelWay::escape},
                 {"Reading folders", CancelWay::closeBox}};
    auto pDlg = MakeDialog();
    Fill(*pDlg, m_strTarget, m_strResult);
    const QByteArray earlier("earlier catalog");
    WriteFile(m_strResult, earlier);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phase) + " " + std::to_string(int(c.way)));
        m_prompts.m_messages.clear();
        // Release() is not called in this loop. The confirmed stop has to bring the held worker to
        // its end, which WaitForJobEnd then sees.
        CWorkerHold hold(*pDlg, c.phase);
        m_prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_OK);  // overwrite
        Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
        ASSERT_TRUE(WaitFor([&] { return hold.IsHeld(); }));
        // Queued only now, after the overwrite question has used up its own answer, so each OK
        // goes to the question it is meant for.
        m_prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_OK);  // stop
        PressCancel(*pDlg->GetStatus(), c.way);
        // Checked before the event loop turns again: the request is registered inside the press,
        // and キャンセル is greyed so that it cannot be pressed twice.
        EXPECT_TRUE(pDlg->IsStopping());
        EXPECT_FALSE(Button(*pDlg->GetStatus(), CStatus::IDCANCEL)->isEnabled());
        ASSERT_TRUE(WaitForJobEnd(*pDlg));
        // The overwrite question is at index 0, the stop question at 1 and the final notice at 2.
        // A completion text would make it four.
        ASSERT_EQ(m_prompts.m_messages.size(), 3u);
        EXPECT_EQ(m_prompts.m_messages[1].m_strText, kStopQuestion);
        EXPECT_EQ(m_prompts.m_messages[2].m_strText, QStringLiteral("中止しました"));
        EXPECT_EQ(m_prompts.m_messages[2].m_buttons, IUserPrompts::Buttons::BUTTONS_OK);
        EXPECT_FALSE(pDlg->LastSaveSucceeded());
        // The user had agreed to overwrite, yet the old bytes must survive, so the earlier file
        // may not be touched before a save is complete.
        EXPECT_EQ(ReadFile(m_strResult), earlier);
        EXPECT_EQ(Entries(m_strOut), QStringList{QStringLiteral("catalog.qdx")});
        EXPECT_FALSE(pDlg->GetStatus()->isVisible());
        EXPECT_TRUE(pDlg->isVisible());
    }
    // The next save runs to the end with キャンセル enabled again.
    pDlg->SetTestOptions({});
    m_prompts.m_messages.clear();
    // The earlier file is still there after the cancelled rounds, so this save asks about
    // overwriting again.
    m_prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_OK);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    // Looked at during the new job: the greying from the last stop must be undone when a save
    // starts, not just when one ends.
    EXPECT_TRUE(Button(*pDlg->GetStatus(), CStatus::IDCANCEL)->isEnabled());
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    EXPECT_EQ(m_prompts.Texts().last(), QStringLiteral("完了しました"));
    EXPECT_EQ(LoadCatalog(m_strResult.toStdString()).m_header.m_fileTotal, 4);
}

// The question is answered after the job has ended on its own: nothing is stopped and
// only the completion is said.
TEST_F(SaveTest, ProgressCancelAfterTheJobEndedDoesNothing)
{
    auto pDlg = MakeDialog();
    Fill(*pDlg, m_strTarget, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    m_prompts.m_messages.clear();
    // Called directly, because the progress dialog is already hidden and has no button left to
    // press. No answer is queued, and the empty list below shows that no question was asked.
    pDlg->OnCancelJob();
    EXPECT_TRUE(m_prompts.m_messages.empty());
    EXPECT_TRUE(pDlg->LastSaveSucceeded());
}

namespace {
// Closing the dialog while the worker is held in a phase: the job stops, the worker is
// joined before close returns, nothing is shown, and no temporary or partial file remains.
void CloseDuringJob(const char* phase, const QString& target, const QString& out, const QString& result,
                    CFakeUserPrompts& prompts, bool bEarlierFile)
{
    // A free function cannot reach the fixture's members, so the paths and the prompts come in as
    // arguments. It has to return void because the ASSERT macros return without a value; after
    // such a failure only this helper ends early.
    if (bEarlierFile)
        WriteFile(result, "earlier catalog");
    auto pDlg = std::make_unique<CBrindletDlg>(prompts);
    pDlg->show();
    CWorkerHold hold(*pDlg, phase);
    Edit(*pDlg, CBrindletDlg::IDC_TARGET)->setText(target);
    Edit(*pDlg, CBrindletDlg::IDC_SAVETO)->setText(result);
    // Without an earlier file no question is asked and the answer stays in the queue.
    prompts.m_answers.push_back(IUserPrompts::Answer::ANSWER_OK);  // the overwrite question, if any
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitFor([&] { return hold.IsHeld(); }));
    // 1 with an earlier file, for the overwrite question, and 0 without. The later comparison
    // shows that closing added neither a question nor a notice.
    const size_t messagesBefore = prompts.m_messages.size();

    EXPECT_TRUE(pDlg->close());
    EXPECT_FALSE(pDlg->IsJobRunning());  // the worker has been joined
    EXPECT_FALSE(pDlg->LastSaveSucceeded());
    EXPECT_FALSE(pDlg->isVisible());
    EXPECT_FALSE(pDlg->GetStatus()->isVisible());
    QTest::qWait(50);  // the stopped job's queued calls arrive and are dropped
    EXPECT_EQ(prompts.m_messages.size(), messagesBefore);
    if (bEarlierFile) {
        // Comparing the complete listing also catches a temporary file left beside the earlier
        // catalog.
        EXPECT_EQ(Entries(out), QStringList{QFileInfo(result).fileName()});
        EXPECT_EQ(ReadFile(result), QByteArray("earlier catalog"));
    } else {
        EXPECT_TRUE(Entries(out).isEmpty()) << Entries(out).join(QLatin1Char(' ')).toStdString();
    }
}
}  // namespace

TEST_F(SaveTest, ClosingWhileReadingStopsTheJobAndLeavesNothing)
{
    CloseDuringJob("Reading folders", m_strTarget, m_strOut, m_strResult, m_prompts, false);
}

TEST_F(SaveTest, ClosingWhileSavingStopsTheJobAndLeavesNothing)
{
    CloseDuringJob("Saving", m_strTarget, m_strOut, m_strResult, m_prompts, false);
}

TEST_F(SaveTest, ClosingWhileSavingKeepsAnEarlierCatalogUntouched)
{
    // The overwrite was confirmed before the close, so this also shows that the consent alone does
    // not cost the user the old file.
    CloseDuringJob("Saving", m_strTarget, m_strOut, m_strResult, m_prompts, true);
}

TEST_F(SaveTest, EscOnTheMainDialogDuringAJobAlsoStopsIt)
{
    auto pDlg = MakeDialog();
    CWorkerHold hold(*pDlg, "Saving");
    Fill(*pDlg, m_strTarget, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitFor([&] { return hold.IsHeld(); }));
    // Unlike Esc on the progress dialog, Esc here closes the main dialog without asking. The
    // checks follow without a wait, so the job must have ended by the time the key press returns.
    QTest::keyClick(pDlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(pDlg->IsJobRunning());
    EXPECT_FALSE(pDlg->isVisible());
    EXPECT_TRUE(Entries(m_strOut).isEmpty());
}

TEST_F(SaveTest, DestroyingTheDialogDuringAJobJoinsTheWorker)
{
    auto pDlg = MakeDialog();
    CWorkerHold hold(*pDlg, "Reading folders");
    Fill(*pDlg, m_strTarget, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitFor([&] { return hold.IsHeld(); }));
    // No close() comes first, so the destructor itself has to stop the held worker and wait for
    // it.
    pDlg.reset();
    // Lets calls queued by the worker come up after the dialog is gone; the empty message list
    // shows that none of them reached the prompts.
    QTest::qWait(20);
    EXPECT_TRUE(Entries(m_strOut).isEmpty());
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

// What the catalog could not hold as it is on the disk is said with the completion.
TEST_F(SaveTest, CompletionTellsWhatHadToChange)
{
    // A line break is legal in a Linux file name but cannot be kept in the catalog, so exactly one
    // renamed entry is expected in the message.
    WriteFile(m_strTarget + QStringLiteral("/two\nlines.txt"));
    auto pDlg = MakeDialog();
    Fill(*pDlg, m_strTarget, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    EXPECT_EQ(m_prompts.Texts(),
              QStringList{QStringLiteral("完了しました\n改行を含むため名前を変えて保存したもの: 1 個")});
    EXPECT_TRUE(pDlg->LastSaveSucceeded());
    // A changed name counts as a warning and not as a failure, so both flags are true together.
    EXPECT_TRUE(pDlg->LastSaveHadWarnings());
}

// Command-line paths are bytes: names that are not UTF-8 save as given, although the
// fields can only show them with U+FFFD. A field typed or picked with U+FFFD would name a
// different file, so it is refused.
TEST_F(SaveTest, PathsThatAreNotUtf8AreKeptOrRefused)
{
    const std::string base = m_dir.path().toStdString();
    // The bytes FF and FE never occur in UTF-8, so neither path survives a trip through QString.
    // The hex escape in the result name ends at the dot, which is not a hex digit.
    const std::string target = base + "/t\xff", result = base + "/out/c\xfe.qdx";
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    ::close(::open((target + "/x").c_str(), O_WRONLY | O_CREAT, 0644));
    // Qt cannot name these files to remove them with the folder.
    struct CRemoveBytes {
        // The order matters: a folder can be removed only when it is empty, so the file inside
        // comes before its folder.
        std::vector<std::string> paths;
        // A destructor, so that the clean-up also runs when an ASSERT returns early. The object is
        // declared before the dialog's block and therefore outlives the dialog.
        ~CRemoveBytes()
        {
            for (const auto& p : paths)
                ::remove(p.c_str());
        }
    } remove{{target + "/x", target, result}};
    {
        // Built directly and not by MakeDialog, whose QString parameters would already have lost
        // the original bytes.
        CBrindletDlg dlg(m_prompts, true, target, result);
        dlg.show();
        ASSERT_TRUE(WaitFor([&] { return !m_prompts.m_messages.empty(); }));
        ASSERT_TRUE(WaitForJobEnd(dlg));
        EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("完了しました")});
        EXPECT_EQ(LoadCatalog(result).m_header.m_fileTotal, 1);
        EXPECT_TRUE(Edit(dlg, CBrindletDlg::IDC_TARGET)->text().contains(QChar(QChar::ReplacementCharacter)));
    }

    m_prompts.m_messages.clear();
    auto pDlg = MakeDialog();
    // The decoded name has U+FFFD in place of the bad byte, which is what a user would see and
    // could copy into the field.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(target));
    Fill(*pDlg, shown, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    // The folder picker returns the same name, so the refusal is tested for a picked path as well
    // as for the typed one.
    m_prompts.m_folderAnswers.push_back({IUserPrompts::PickResult::PICK_CHOSEN, shown});
    Button(*pDlg, CBrindletDlg::IDC_BROWSE_TARGET)->click();
    // One message from 保存 and one from the browse button; both must begin with the path as shown.
    ASSERT_EQ(m_prompts.m_messages.size(), 2u);
    for (const auto& message : m_prompts.m_messages)
        EXPECT_TRUE(message.m_strText.startsWith(shown + QStringLiteral("\nこのパスには文字として表せないバイト")))
            << message.m_strText.toStdString();
    EXPECT_FALSE(pDlg->IsJobRunning());
    EXPECT_FALSE(QFile::exists(m_strResult));
}

// ライブラリに追加 (IDC_ADD_LIBRARY): a written catalog goes into the library with the folder
// that was saved; the user's choice is remembered; a library that cannot be used leaves the
// catalog saved and says so under 完了しました.
TEST_F(SaveTest, LibraryCheckBoxAddsTheSavedCatalogAndIsRemembered)
{
    const QString library = m_dir.filePath(QStringLiteral("data"));
    // The environment is shared by the whole process, so the old value is kept and put back at the
    // end of the test.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", library.toLocal8Bit());
    {
        auto pDlg = MakeDialog();
        QCheckBox* box = pDlg->findChild<QCheckBox*>(QString::number(CBrindletDlg::IDC_ADD_LIBRARY));
        ASSERT_TRUE(box);
        EXPECT_FALSE(box->isChecked());  // off unless the user ticked it
        box->click();
        Fill(*pDlg, m_strTarget, m_strResult);
        Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
        ASSERT_TRUE(WaitForJobEnd(*pDlg));
        EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("完了しました\nライブラリに追加しました: catalog")});
        EXPECT_FALSE(pDlg->LastLibraryAddFailed());
    }
    std::u16string error;
    // The library is opened independently of the dialog, from the folder under the redirected data
    // path, so the entry is checked as it was stored.
    auto opened = CCatalogLibrary::Open((library + QStringLiteral("/quorrin")).toStdString(), error);
    ASSERT_TRUE(opened);
    const std::vector<CLibraryCatalog> catalogs = opened->Catalogs(error);
    ASSERT_EQ(catalogs.size(), 1u);
    // Both paths are stored in full: the catalog file, and the folder it was made from.
    EXPECT_EQ(catalogs[0].m_strPath, m_strResult.toStdString());
    EXPECT_EQ(catalogs[0].m_strSavedFolder, m_strTarget.toStdString());
    EXPECT_EQ(catalogs[0].m_fileCount, 4);

    // The next dialog starts ticked; the data folder is now a file, so the library cannot be
    // opened: the save still succeeds and the warning follows the completion text.
    const QString broken = m_dir.filePath(QStringLiteral("broken"));
    WriteFile(broken);
    qputenv("XDG_DATA_HOME", broken.toLocal8Bit());
    m_prompts.m_messages.clear();
    auto pDlg = MakeDialog();
    EXPECT_TRUE(pDlg->findChild<QCheckBox*>(QString::number(CBrindletDlg::IDC_ADD_LIBRARY))->isChecked());
    // Removed so that the second save raises no overwrite question and the completion stays the
    // only message.
    QFile::remove(m_strResult);
    Fill(*pDlg, m_strTarget, m_strResult);
    Button(*pDlg, CBrindletDlg::IDC_SAVE)->click();
    ASSERT_TRUE(WaitForJobEnd(*pDlg));
    ASSERT_EQ(m_prompts.Texts().size(), 1);
    // Only the beginning is compared, because the reason that follows the last line break depends
    // on why the library could not be opened.
    EXPECT_TRUE(m_prompts.Texts()[0].startsWith(
        QStringLiteral("完了しました\n\n警告: カタログは保存しましたが、ライブラリに追加できませんでした。\n")))
        << m_prompts.Texts()[0].toStdString();
    // The two results are separate: a failed library entry must not turn a written catalog into a
    // failed save.
    EXPECT_TRUE(pDlg->LastSaveSucceeded());
    EXPECT_TRUE(pDlg->LastLibraryAddFailed());
    EXPECT_EQ(LoadCatalog(m_strResult.toStdString()).m_header.m_fileTotal, 4);
    qputenv("XDG_DATA_HOME", previous);
    pDlg->findChild<QCheckBox*>(QString::number(CBrindletDlg::IDC_ADD_LIBRARY))->click();  // off for later tests
}
