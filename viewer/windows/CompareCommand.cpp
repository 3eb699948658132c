/*
 * Runs two background jobs, the open catalog against another catalog and the open catalog against
 * its disk, and shows the outcome in one result window or a message box. Both follow the same
 * path: a start method checks that nothing is running, starts the job and shows progress; the
 * job's end is queued back to this object, which takes the result, drops the progress dialog and
 * emits Finished. The jobs share the timer, the dialog and the result window. The comparison reads
 * the document's tree through a bare pointer, so it must end before that tree goes.
 */
#include "CompareCommand.h"

#include "CommandIds.h"
#include "CompareWindow.h"
#include "DamagedCatalog.h"
#include "FolderInfo.h"
#include "NativePath.h"
#include "ProgressCounters.h"
#include "QuorrinDoc.h"
#include "ViewerPrompts.h"
#include "ViewerStrings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <sys/stat.h>

#include <system_error>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

constexpr int PROGRESS_PERIOD_MS = 100;
// A comparison that ends sooner shows no progress dialog at all.
constexpr int PROGRESS_DELAY_MS = 300;

bool Earlier(const timespec& a, const timespec& b)
{
    // Nanoseconds decide only when the seconds are equal, so two saves within one second are still
    // put in order.
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}
}  // namespace

std::optional<timespec> CatalogSaveTime(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // The file's modification time stands for the time the catalog was saved; copying or touching
    // the file can change it.
    return st.st_mtim;
}

TreeSide OpenCatalogSide(const std::optional<timespec>& openSaved, const std::optional<timespec>& otherSaved)
{
    // The open catalog is the old side only when both times are known and its own is strictly
    // earlier. Saved at 10:00 against 12:00 it is old; with equal times or a missing one it is
    // new.
    return openSaved && otherSaved && Earlier(*openSaved, *otherSaved) ? TreeSide::oldSide : TreeSide::newSide;
}

QString SaveTimeText(const std::optional<timespec>& saved)
{
    if (!saved)
        return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(saved->tv_sec);
    // Shown in local time and to the minute, so two catalogs that Earlier tells apart can show the
    // same text.
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

CCompareCommand::CCompareCommand(CQuorrinDoc& doc, IViewerPrompts& prompts, std::function<QWidget*()> mainWindow,
                                 std::function<QString()> openName)
    : m_doc(doc), m_prompts(prompts), m_mainWindow(std::move(mainWindow)), m_openName(std::move(openName)),
      m_pTimer(new QTimer(this))
{
    m_pTimer->setInterval(PROGRESS_PERIOD_MS);
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        if (!m_pProgress)
            return;
        // One timer serves both jobs: when the disk check is not running, the tick belongs to the
        // catalog comparison.
        if (m_verifyJob.IsRunning()) {
            const CProgressCounters& c = m_verifyJob.Progress();
            QString text = QStringLiteral("ディスクと照合しています...\nフォルダ %1、ファイル %2")
                               .arg(ReadCounter(c.m_scannedFolders))
                               .arg(ReadCounter(c.m_scannedFiles));
            // The content line appears only once there are bytes to hash. The shift by 20 turns
            // bytes into whole MiB, rounded down: 5,500,000 bytes show as 5.
            if (const int64_t toHash = ReadCounter(c.m_bytesToHash); toHash > 0)
                text += QStringLiteral("\n内容 %1 / %2 MiB").arg(ReadCounter(c.m_hashedBytes) >> 20).arg(toHash >> 20);
            m_pProgress->setLabelText(text);
            return;
        }
        const CProgressCounters& c = m_job.Progress();
        m_pProgress->setLabelText(QStringLiteral("比較しています...\nフォルダ %1、ファイル %2")
                                      .arg(ReadCounter(c.m_loadedFolders))
                                      .arg(ReadCounter(c.m_loadedFiles)));
    });
}

// The jobs' callbacks hold this, so both jobs are stopped before any member is destroyed.
CCompareCommand::~CCompareCommand() { Stop(); }

void CCompareCommand::OnCompare()
{
    if (IsRunning() || !m_doc.m_pRootFolder)
        return;
    QString picked;
    if (!m_prompts.PickOpenFile(m_mainWindow(), QStringLiteral("比較するカタログを選択"), picked))
        return;
    std::string bytes;
    // The picker gives a QString, but the file is opened by its bytes. A name that cannot be
    // turned back into them is refused here, as it could not name the file.
    if (!PickedPathBytes(picked, bytes)) {
        m_prompts.MessageBox(
            m_mainWindow(), Text(APP_TITLE),
            QStringLiteral("ファイル名に文字として読めないバイトが含まれているため、比較できません: %1").arg(picked),
            IViewerPrompts::Icon::ICON_EXCLAMATION);
        return;
    }
    Compare(bytes, QFileInfo(picked).fileName());
}

void CCompareCommand::Compare(const std::string& path, const QString& shownName)
{
    // Tested again after OnCompare, because the document or the jobs may have changed while the
    // picker was open.
    if (IsRunning() || !m_doc.m_pRootFolder)
        return;
    // As an open refuses them: a folder, a pipe or a device holds no catalog, and reading a
    // pipe would wait for a writer.
    struct stat st;
    // stat follows links, so a link to a regular file is accepted. A path that stat cannot read is
    // let through, and the job then reports the error.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_prompts.MessageBox(
            m_mainWindow(), Text(APP_TITLE),
            QStringLiteral("カタログファイル (*.qdx) 以外とは比較できません: %1").arg(DisplayPath(path)) +
                NotRegularFileLine(path, st.st_mode),
            IViewerPrompts::Icon::ICON_EXCLAMATION);
        return;
    }
    // Kept in members because the job's end needs them for the headings, and SwapSides starts from
    // the same path and times without asking again.
    m_strOtherName = shownName;
    m_strOtherPath = path;
    m_otherSaved = CatalogSaveTime(path);
    // Read from the file now, not at load time: a catalog saved over since it was opened counts
    // with its new time.
    m_openSaved = CatalogSaveTime(m_doc.m_strLoadPath);
    m_treeSide = OpenCatalogSide(m_openSaved, m_otherSaved);
    StartJob();
}

void CCompareCommand::SwapSides()
{
    // The path is empty before the first comparison and after a disk check, and then there is no
    // second catalog to swap with.
    if (IsRunning() || !m_doc.m_pRootFolder || m_strOtherPath.empty())
        return;
    // From the sides shown: a swap that was cancelled or failed left the window as it was.
    m_treeSide = m_shownSide == TreeSide::newSide ? TreeSide::oldSide : TreeSide::newSide;
    StartJob();
}

void CCompareCommand::StartJob()
{
    // The job gets the tree as a non-owning pointer, while path, side and options are copied, so
    // later changes to the members do not reach a running job.
    const CFolderInfo* tree = m_doc.m_pRootFolder.get();
    const std::string path = m_strOtherPath;
    const TreeSide side = m_treeSide;
    CDiffOptions options;
    options.m_bMoves = true;
    try {
        m_job.Start(
            [tree, side, path, options](const std::atomic<bool>& cancel, CProgressCounters& progress) {
                return DiffTreeWithCatalog(tree, side, path, options, &cancel, &progress);
            },
            [this] { QMetaObject::invokeMethod(this, &CCompareCommand::OnJobFinished, Qt::QueuedConnection); });
    } catch (const std::system_error&) {
        m_prompts.MessageBox(m_mainWindow(), Text(APP_TITLE), QString::fromStdU16String(std::u16string(TEXT_NO_THREAD)),
                             IViewerPrompts::Icon::ICON_EXCLAMATION);
        return;
    }
    ShowProgress(QStringLiteral("カタログと比較"));
}

void CCompareCommand::ShowProgress(const QString& title)
{
    // The range 0 to 0 gives a busy bar without a percentage. This first label is also used for a
    // disk check, until the first timer tick replaces it.
    m_pProgress = std::make_unique<QProgressDialog>(QStringLiteral("比較しています..."), QStringLiteral("キャンセル"),
                                                    0, 0, m_mainWindow());
    m_pProgress->setWindowTitle(title);
    m_pProgress->setWindowModality(Qt::ApplicationModal);
    // With 0 as both value and maximum, the setValue(0) below would count as finished and reset
    // the dialog if this were left on.
    m_pProgress->setAutoReset(false);
    m_pProgress->setAutoClose(false);
    m_pProgress->setMinimumDuration(PROGRESS_DELAY_MS);
    m_pProgress->setValue(0);  // starts the dialog's own delay before it shows
    connect(m_pProgress.get(), &QProgressDialog::canceled, this, [this] {
        // Cancelling only asks: the dialog object and the timer stay until the job's end arrives.
        // Both jobs are asked because the dialog does not know which one it serves.
        m_job.Cancel();
        m_verifyJob.Cancel();
    });
    m_pTimer->start();
}

std::function<bool(const std::u16string&)> CCompareCommand::Jump()
{
    // The result window calls this later, when the document may have been closed or be loading, so
    // the state is tested at each call. False means no jump was made, and the main window is then
    // not raised.
    return [this](const std::u16string& path) {
        if (!m_doc.m_pRootFolder || m_doc.IsBusy() || !m_doc.JumpToPath(path))
            return false;
        if (QWidget* main = m_mainWindow()) {
            main->raise();
            main->activateWindow();
        }
        return true;
    };
}

void CCompareCommand::OnVerify(const CSystemPaths* paths)
{
    if (IsRunning() || !m_doc.m_pRootFolder)
        return;
    CVerifyOptions options;
    // A borrowed pointer: paths must stay valid until the job has ended.
    options.m_pSystemPaths = paths;
    const std::string catalog = m_doc.m_strLoadPath;
    try {
        m_verifyJob.Start(
            [catalog, options](const std::atomic<bool>& cancel, CProgressCounters& progress) mutable {
                options.m_pStop = &cancel;
                options.m_pProgress = &progress;
                return VerifyCatalogOnDisk(catalog, options);
            },
            [this] { QMetaObject::invokeMethod(this, &CCompareCommand::OnVerifyFinished, Qt::QueuedConnection); });
    } catch (const std::system_error&) {
        m_prompts.MessageBox(m_mainWindow(), Text(APP_TITLE), QString::fromStdU16String(std::u16string(TEXT_NO_THREAD)),
                             IViewerPrompts::Icon::ICON_EXCLAMATION);
        return;
    }
    ShowProgress(QStringLiteral("ディスクと照合"));
}

void CCompareCommand::OnVerifyFinished()
{
    // Stop may have run after the end was queued but before it was delivered. There is then no
    // result to take, and Finished is not emitted.
    if (!m_verifyJob.IsRunning())
        return;  // stopped meanwhile
    m_pTimer->stop();
    m_pProgress.reset();
    CVerifyResult result;
    try {
        result = m_verifyJob.TakeResult();
    } catch (const std::bad_alloc&) {
        result.m_status = VerifyStatus::failed;
        result.m_strMessage = TEXT_OUT_OF_MEMORY;
    }
    const QString catalogName = m_openName();
    switch (result.m_status) {
    case VerifyStatus::compared:
        ShowVerified(result);
        break;
    case VerifyStatus::cancelled:
        break;
    // For a damaged catalog the message is made anew from its path; other load errors keep the
    // text the job gave.
    case VerifyStatus::catalogFailed:
        if (result.m_loadStatus == LoadStatus::badFormat)
            result.m_strMessage = DamagedCatalogMessage(m_doc.m_strLoadPath);
        m_prompts.MessageBox(
            m_mainWindow(), Text(APP_TITLE),
            QStringLiteral("%1 をディスクと照合できませんでした。\n").arg(catalogName) + Text(result.m_strMessage),
            IViewerPrompts::Icon::ICON_EXCLAMATION);
        break;
    default:  // the disk is not connected, no folder is known, the folder or the process failed
        m_prompts.MessageBox(m_mainWindow(), Text(APP_TITLE), Text(result.m_strMessage),
                             IViewerPrompts::Icon::ICON_EXCLAMATION);
        break;
    }
    emit Finished();
}

void CCompareCommand::ShowVerified(CVerifyResult& result)
{
    // The catalog is the old side and the disk as it is now the new side, so a file added since
    // the save shows as new.
    CCompareSides sides{m_openName(),
                        QStringLiteral("ディスク %1").arg(DisplayPath(result.m_strFolder)),
                        SaveTimeText(CatalogSaveTime(m_doc.m_strLoadPath)),
                        QStringLiteral("現在"),
                        false,
                        true};
    m_shownSide = TreeSide::oldSide;
    m_strOtherPath.clear();  // nothing to swap with: 入れ替え stays grey
    // The new window is built before the assignment destroys the one shown so far.
    m_pWindow =
        std::make_unique<CCompareWindow>(std::move(result.m_diff.m_entries), std::move(sides), m_prompts, Jump());
    m_pWindow->SetCatalogPaths({m_doc.m_strLoadPath});
    m_pWindow->show();
    // What could not be compared is said, not shown as removed.
    const CScanReport& scan = result.m_scan;
    if (scan.m_unreadableFolders == 0)
        return;
    QString text =
        QStringLiteral("読み取れないフォルダが %1 個あり、その中は照合していません。").arg(scan.m_unreadableFolders);
    constexpr size_t SHOWN = 10;
    size_t shown = 0;
    // The kind is tested first, so only unreadable folders use up the ten places. With 25 of them
    // the text says 25 and lists the first ten.
    for (const CScanProblem& problem : scan.m_problems)
        if (problem.m_kind == CScanProblem::Kind::unreadableFolder && shown++ < SHOWN)
            text += QLatin1Char('\n') + DisplayPath(problem.m_strPath);
    m_prompts.MessageBox(m_pWindow.get(), Text(APP_TITLE), text, IViewerPrompts::Icon::ICON_EXCLAMATION);
}

void CCompareCommand::OnJobFinished()
{
    if (!m_job.IsRunning())
        return;  // stopped meanwhile
    m_pTimer->stop();
    m_pProgress.reset();
    CDiffResult result;
    try {
        result = m_job.TakeResult();
    } catch (const std::bad_alloc&) {
        result.m_status = LoadStatus::failed;
        result.m_strMessage = TEXT_OUT_OF_MEMORY;
    }
    switch (result.m_status) {
    case LoadStatus::loaded: {
        auto jump = Jump();
        const bool openIsNew = m_treeSide == TreeSide::newSide;
        const QString openName = m_openName();
        const QString openTime = SaveTimeText(m_openSaved), otherTime = SaveTimeText(m_otherSaved);
        const std::optional<timespec>& oldSaved = openIsNew ? m_otherSaved : m_openSaved;
        const std::optional<timespec>& newSaved = openIsNew ? m_openSaved : m_otherSaved;
        // False only when both times are known and the new side is the earlier one. With the open
        // catalog saved at 10:00 and the other at 12:00, the first comparison is in order; after a
        // swap the open one is new, and this becomes false.
        const bool inTimeOrder = !(oldSaved && newSaved && Earlier(*newSaved, *oldSaved));
        CCompareSides sides{openIsNew ? m_strOtherName : openName,
                            openIsNew ? openName : m_strOtherName,
                            openIsNew ? otherTime : openTime,
                            openIsNew ? openTime : otherTime,
                            openIsNew,
                            inTimeOrder};
        // Set only when a result is shown, so SwapSides turns round what the user sees, not the
        // side of an attempt that failed.
        m_shownSide = m_treeSide;
        // The window that asks for the swap goes only when the new one comes.
        m_pWindow = std::make_unique<CCompareWindow>(std::move(result.m_entries), std::move(sides), m_prompts, jump,
                                                     [this] { SwapSides(); });
        m_pWindow->SetCatalogPaths({m_strOtherPath, m_doc.m_strLoadPath});
        m_pWindow->show();
        break;
    }
    case LoadStatus::cancelled:
        break;
    case LoadStatus::badFormat:
        // Only the picked catalog is read: it is the one that is damaged.
        result.m_strMessage = DamagedCatalogMessage(m_strOtherPath);
        [[fallthrough]];
    case LoadStatus::fileError:
    case LoadStatus::failed:
        // The reader's report, after the name of the catalog it concerns.
        m_prompts.MessageBox(
            m_mainWindow(), Text(APP_TITLE),
            QStringLiteral("%1 と比較できませんでした。\n").arg(m_strOtherName) + Text(result.m_strMessage),
            IViewerPrompts::Icon::ICON_EXCLAMATION);
        break;
    }
    // Emitted after a cancel or an error too, so a listener learns that the job is over, not that
    // it succeeded.
    emit Finished();
}

void CCompareCommand::Stop()
{
    // The jobs end first; an end already queued then finds no running job and returns early. The
    // result window stays open, as only CloseWindow removes it without a replacement.
    m_job.Stop();
    m_verifyJob.Stop();
    m_pTimer->stop();
    m_pProgress.reset();
}

void CCompareCommand::CloseWindow() { m_pWindow.reset(); }
