#include "BrindletDlg.h"

#include "AboutDlg.h"
#include "BrindletProduct.h"
#include "DialogUnits.h"
#include "ProgressCounters.h"
#include "Status.h"
#include "TargetCheck.h"
#include "UserPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <new>
#include <system_error>

namespace {
const char* const PROFILE_SECTION = "common";
const char* const ENTRY_LAST_SAVED_PATH = "Path LastSavedPath";
const char* const ENTRY_LAST_SAVED_FILE = "Path LastSavedFile";
const char* const ENTRY_ADD_TO_LIBRARY = "Library AddToLibrary";
const char* const ENTRY_HASH = "Hash RecordHashes";
const char* const SAVE_FILTER = "folder structure Files(*.qdx)|*.qdx||";

QString FromSystemPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A file name whose bytes are not UTF-8 shows U+FFFD in their place; such a text no longer
// names the file it came from, and saving under it would write a different one.
bool RepresentsBytes(const QString& path) { return !path.contains(QChar(QChar::ReplacementCharacter)); }

const QString UNREPRESENTABLE_TEXT = QStringLiteral(
    "%1\nこのパスには文字として表せないバイトが含まれているため、ここでは扱えません。"
    "コマンドラインで指定してください。");

// "完了しました", and below it what the catalog could not hold as it is on the disk.
QString CompletionText(const CSaveResult& result)
{
    const CScanReport& report = result.m_report;
    QString text = QStringLiteral("完了しました");
    if (report.m_unreadableFolders != 0)
        text += QStringLiteral("\n読み取れなかったフォルダ: %1 個 (空のフォルダとして保存しました)")
                    .arg(report.m_unreadableFolders);
    if (report.m_changedNames != 0)
        text += QStringLiteral("\n改行を含むため名前を変えて保存したもの: %1 個").arg(report.m_changedNames);
    const CHashReport& hashes = result.m_hashReport;
    if (hashes.m_unreadableFiles != 0 || hashes.m_changedFiles != 0)
        text += QStringLiteral(
                    "\nハッシュを記録できなかったファイル: 読み取れないもの %1 個、読み取り中に変わったもの %2 個")
                    .arg(hashes.m_unreadableFiles)
                    .arg(hashes.m_changedFiles);
    return text;
}

// A check box (ライブラリに追加, ハッシュも記録) as the user last left it.
bool ReadCheckBox(const char* entry)
{
    QSettings profile(QString::fromLatin1(BrindletProduct::PROFILE_ORGANIZATION),
                      QString::fromLatin1(BrindletProduct::PROFILE_APPLICATION));
    profile.beginGroup(QString::fromLatin1(PROFILE_SECTION));
    return profile.value(QString::fromLatin1(entry), false).toBool();
}

void WriteCheckBox(const char* entry, bool bChecked)
{
    QSettings profile(QString::fromLatin1(BrindletProduct::PROFILE_ORGANIZATION),
                      QString::fromLatin1(BrindletProduct::PROFILE_APPLICATION));
    profile.beginGroup(QString::fromLatin1(PROFILE_SECTION));
    profile.setValue(QString::fromLatin1(entry), bChecked);
    profile.sync();
}

// The name the result-file picker proposes for a target folder: its own name and ".qdx"
// ("/mnt/usb" → "usb.qdx"), "root.qdx" for "/". A relative target counts from the current
// folder, as the save does.
QString ProposedCatalogName(const QString& target)
{
    QString name = QFileInfo(QDir::cleanPath(QDir::current().absoluteFilePath(target))).fileName();
    if (name.isEmpty())
        name = QStringLiteral("root");
    return name + QStringLiteral(".qdx");
}

// The entries the running phase has done: read while reading, stored while saving.
qint64 PhaseEntries(CSaveJob::Phase phase, const CProgressCounters& progress)
{
    if (phase == CSaveJob::Phase::PHASE_SAVING)
        return ReadCounter(progress.m_storedFolders) + ReadCounter(progress.m_storedFiles);
    return ReadCounter(progress.m_scannedFolders) + ReadCounter(progress.m_scannedFiles);
}

// Puts text into an edit, selects all of it and scrolls the caret into view.
void SetEditText(QLineEdit* pEdit, const QString& text)
{
    pEdit->setText(text);
    pEdit->selectAll();
}
}  // namespace

// Hands the job's calls over to the dialog's thread. Owned by the dialog for the length of
// one job; the job's worker has ended (taken or stopped) before the observer goes.
class CBrindletDlg::CJobObserver : public ISaveJobObserver {
public:
    CJobObserver(CBrindletDlg* pDlg, unsigned serial, CSaveToolTestOptions::WorkerHook hook)
        : m_pDlg(pDlg), m_nSerial(serial), m_hook(std::move(hook))
    {}
    void OnStateText(const char* text) override
    {
        CBrindletDlg* pDlg = m_pDlg;
        const unsigned serial = m_nSerial;
        const QString state = QString::fromUtf8(text);
        QMetaObject::invokeMethod(
            pDlg, [pDlg, serial, state] { pDlg->OnJobStateText(serial, state); }, Qt::QueuedConnection);
        if (m_hook)
            m_hook(text);
    }
    void OnProgressStopped() override
    {
        CBrindletDlg* pDlg = m_pDlg;
        const unsigned serial = m_nSerial;
        QMetaObject::invokeMethod(
            pDlg, [pDlg, serial] { pDlg->OnJobProgressStopped(serial); }, Qt::QueuedConnection);
    }

private:
    CBrindletDlg* m_pDlg;  // non-owning
    unsigned m_nSerial;
    CSaveToolTestOptions::WorkerHook m_hook;  // a test's (SaveToolTestOptions.h), else empty
};

CBrindletDlg::CBrindletDlg(IUserPrompts& prompts, bool bCommandLine, const std::string& target,
                           const std::string& saveTo, QWidget* pParent)
    : QDialog(pParent), m_prompts(prompts), m_bCommandLine(bCommandLine)
{
    setObjectName(QString::number(IDD));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(BrindletProduct::AppIcon());
    setWindowTitle(GetAppVersion());  // the template's caption is never shown

    const CDialogUnits du(font());
    m_pTarget = new QLineEdit(this);
    m_pTarget->setObjectName(QString::number(IDC_TARGET));
    m_pSaveTo = new QLineEdit(this);
    m_pSaveTo->setObjectName(QString::number(IDC_SAVETO));
    for (QLineEdit* pEdit : {m_pTarget, m_pSaveTo})
        pEdit->setMinimumWidth(du.X(101));
    m_pBrowseTarget = MakeButton(QStringLiteral("参照..."), IDC_BROWSE_TARGET);
    m_pBrowseSaveTo = MakeButton(QStringLiteral("参照..."), IDC_BROWSE_SAVETO);
    m_pSave = MakeButton(QStringLiteral("保存"), IDC_SAVE);
    connect(m_pBrowseTarget, &QPushButton::clicked, this, &CBrindletDlg::OnBrowseTarget);
    connect(m_pBrowseSaveTo, &QPushButton::clicked, this, &CBrindletDlg::OnBrowseSaveTo);
    connect(m_pSave, &QPushButton::clicked, this, &CBrindletDlg::OnSave);
    m_pAddLibrary = new QCheckBox(QStringLiteral("ライブラリに追加"), this);
    m_pAddLibrary->setObjectName(QString::number(IDC_ADD_LIBRARY));
    m_pAddLibrary->setChecked(ReadCheckBox(ENTRY_ADD_TO_LIBRARY));
    m_pHash = new QCheckBox(QStringLiteral("ハッシュも記録"), this);
    m_pHash->setObjectName(QString::number(IDC_HASH));
    m_pHash->setChecked(ReadCheckBox(ENTRY_HASH));
    // Only the user's own clicks are remembered, not a tick of the command line.
    connect(m_pAddLibrary, &QCheckBox::clicked, this,
            [](bool bChecked) { WriteCheckBox(ENTRY_ADD_TO_LIBRARY, bChecked); });
    connect(m_pHash, &QCheckBox::clicked, this, [](bool bChecked) { WriteCheckBox(ENTRY_HASH, bChecked); });

    // The template's arrangement: labels right-aligned before the edits, the browse buttons
    // after them, 保存 centred below. The edits take up extra width when the window grows.
    auto* pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(du.X(4));
    pGrid->setVerticalSpacing(du.Y(6));
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    auto* pTargetLabel = new QLabel(QStringLiteral("保存対象"), this);
    pTargetLabel->setBuddy(m_pTarget);
    auto* pSaveToLabel = new QLabel(QStringLiteral("結果ファイル名"), this);
    pSaveToLabel->setBuddy(m_pSaveTo);
    pGrid->addWidget(pTargetLabel, 0, 0, labelAlign);
    pGrid->addWidget(m_pTarget, 0, 1);
    pGrid->addWidget(m_pBrowseTarget, 0, 2);
    pGrid->addWidget(pSaveToLabel, 1, 0, labelAlign);
    pGrid->addWidget(m_pSaveTo, 1, 1);
    pGrid->addWidget(m_pBrowseSaveTo, 1, 2);
    pGrid->addWidget(m_pAddLibrary, 2, 1);
    pGrid->addWidget(m_pHash, 3, 1);
    pGrid->setColumnStretch(1, 1);
    auto* pSaveRow = new QHBoxLayout;
    pSaveRow->addStretch();
    pSaveRow->addWidget(m_pSave);
    pSaveRow->addStretch();
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    pLayout->setSpacing(du.Y(6));
    pLayout->addLayout(pGrid);
    pLayout->addLayout(pSaveRow);
    pLayout->addStretch();
    resize(du.Size(218, 68).expandedTo(sizeHint()));

    // The system menu's "Brindletについて(&A)..." (string 101, command IDM_ABOUTBOX): here from the
    // context menu of the dialog and from F1.
    m_pAboutAction = new QAction(QStringLiteral("Brindletについて(&A)..."), this);
    m_pAboutAction->setObjectName(QString::number(IDM_ABOUTBOX));
    m_pAboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_pAboutAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_pAboutAction, &QAction::triggered, this, &CBrindletDlg::OnAbout);
    addAction(m_pAboutAction);

    m_pStatus = new CStatus(this);
    m_pStatus->hide();
    connect(m_pStatus, &CStatus::CancelRequested, this, &CBrindletDlg::OnCancelJob);

    m_timer.setObjectName(QString::number(TIMER_PROGRESS));
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &CBrindletDlg::OnTimer);

    if (m_bCommandLine) {
        m_strCommandLineTarget = target;
        m_strCommandLineSaveTo = saveTo;
        m_pTarget->setText(FromSystemPath(target));
        m_pSaveTo->setText(FromSystemPath(saveTo));
    }
}

CBrindletDlg::~CBrindletDlg() { StopJob(); }

void CBrindletDlg::SetLibraryChoice(const CLibraryChoice& choice)
{
    if (choice.m_bAdd)
        m_pAddLibrary->setChecked(true);
    m_libraryLabel = choice.m_label;
}

void CBrindletDlg::SetHashChoice(bool bHash)
{
    if (bHash)
        m_pHash->setChecked(true);
}

QString CBrindletDlg::GetAppVersion()
{
    const QString product = BrindletProduct::ProductName();
    if (product.isEmpty())
        return QString();
    return QStringLiteral("%1 Version %2.%3")
        .arg(product)
        .arg(BrindletProduct::VersionMajor())
        .arg(BrindletProduct::VersionMinor());
}

QPushButton* CBrindletDlg::MakeButton(const QString& text, int id)
{
    auto* pButton = new QPushButton(text, this);
    pButton->setObjectName(QString::number(id));
    pButton->setAutoDefault(false);  // Return in an edit presses nothing
    pButton->setMinimumWidth(CDialogUnits(font()).X(50));
    return pButton;
}

void CBrindletDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // Command-line start: post IDC_SAVE so that the save begins once the dialog is on screen.
    if (m_bCommandLine)
        QMetaObject::invokeMethod(this, &CBrindletDlg::OnSave, Qt::QueuedConnection);
}

QMenu* CBrindletDlg::CreateContextMenu()
{
    auto* pMenu = new QMenu(this);
    pMenu->addAction(m_pAboutAction);
    return pMenu;
}

void CBrindletDlg::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QMenu* pMenu = CreateContextMenu();
    pMenu->exec(pEvent->globalPos());
    delete pMenu;
}

void CBrindletDlg::ShowMessage(const QString& text)
{
    m_prompts.MessageBox(this, QString::fromLatin1(BrindletProduct::APP_NAME), text, IUserPrompts::Buttons::BUTTONS_OK);
}

void CBrindletDlg::OnAbout()
{
    CAboutDlg about(BrindletProduct::ProductName(), BrindletProduct::VersionMajor(), BrindletProduct::VersionMinor(),
                    BrindletProduct::AppIcon(), this);
    about.exec();
}

void CBrindletDlg::OnBrowseTarget()
{
    QString path;
    switch (m_prompts.PickFolder(m_pTarget->text(), path)) {
    case IUserPrompts::PickResult::PICK_FAILED:
        ShowMessage(QStringLiteral("Failed to create dialog"));
        return;
    case IUserPrompts::PickResult::PICK_CANCELLED:
        return;
    case IUserPrompts::PickResult::PICK_CHOSEN:
        break;
    }
    if (path.isEmpty())
        return;  // no file-system path
    if (!RepresentsBytes(path)) {
        ShowMessage(UNREPRESENTABLE_TEXT.arg(path));
        return;
    }
    SetEditText(m_pTarget, path);
}

void CBrindletDlg::OnBrowseSaveTo()
{
    QSettings profile(QString::fromLatin1(BrindletProduct::PROFILE_ORGANIZATION),
                      QString::fromLatin1(BrindletProduct::PROFILE_APPLICATION));
    profile.beginGroup(QString::fromLatin1(PROFILE_SECTION));
    const QString startFolder = profile.value(QString::fromLatin1(ENTRY_LAST_SAVED_PATH)).toString();
    const QString proposedName = m_pSaveTo->text().isEmpty() && !m_pTarget->text().isEmpty()
                                     ? ProposedCatalogName(m_pTarget->text())
                                     : profile.value(QString::fromLatin1(ENTRY_LAST_SAVED_FILE)).toString();

    QString path;
    if (m_prompts.PickSaveFile(QString::fromLatin1(SAVE_FILTER), startFolder, proposedName, path) !=
        IUserPrompts::PickResult::PICK_CHOSEN)
        return;
    if (!RepresentsBytes(path)) {
        ShowMessage(UNREPRESENTABLE_TEXT.arg(path));
        return;
    }

    // Remember the choice before the extension test, so a refused name is still where the
    // next browse starts.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString name = path.mid(slash + 1);
    profile.setValue(QString::fromLatin1(ENTRY_LAST_SAVED_PATH), folder);
    profile.setValue(QString::fromLatin1(ENTRY_LAST_SAVED_FILE), name);
    profile.sync();

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? QString() : name.mid(dot);
    if (extension.isEmpty()) {
        path += QStringLiteral(".qdx");
        extension = QStringLiteral(".qdx");
    }
    // Case-sensitive: ".QDX" is refused, since the viewer's file type and the picker's
    // filter both match the lower-case extension only.
    if (extension == QStringLiteral(".qdx"))
        SetEditText(m_pSaveTo, path);
    else
        ShowMessage(QStringLiteral("拡張子qdxのファイルを選んでください"));
}

void CBrindletDlg::OnSave()
{
    if (IsJobRunning())
        return;  // IDC_SAVE is disabled while a job runs; a posted command can still arrive
    const QString saveTo = m_pSaveTo->text();
    if (m_pTarget->text().isEmpty()) {
        ShowMessage(QStringLiteral("保存対象を設定してください"));
        return;
    }
    std::string target;
    if (!FieldPath(m_pTarget, m_strCommandLineTarget, target))
        return;
    // A relative path counts from the current folder.
    if (const std::string problem = CheckTargetFolder(target); !problem.empty()) {
        ShowMessage(QString::fromUtf8(problem));
        return;
    }
    if (saveTo.isEmpty()) {
        ShowMessage(QStringLiteral("結果ファイル名を指定してください"));
        return;
    }
    std::string saveToPath;
    if (!FieldPath(m_pSaveTo, m_strCommandLineSaveTo, saveToPath))
        return;
    if (PathExists(saveToPath) && !m_bCommandLine) {  // also true for a folder
        const QString question = QStringLiteral("結果ファイル名:%1 は既に存在します。上書きしますか？").arg(saveTo);
        if (m_prompts.MessageBox(this, QString::fromLatin1(BrindletProduct::APP_NAME), question,
                                 IUserPrompts::Buttons::BUTTONS_OK_CANCEL) != IUserPrompts::Answer::ANSWER_OK)
            return;
    }
    EnableControls(false);
    m_pStatus->show();
    try {
        StartJob(target, saveToPath);
    } catch (const std::system_error& e) {  // no thread could be started
        m_pJob.reset();
        EnableControls(true);
        m_pStatus->hide();
        ShowMessage(QString::fromStdString(ResourceErrorText(e)));
    } catch (const std::bad_alloc&) {
        m_pJob.reset();
        EnableControls(true);
        m_pStatus->hide();
        ShowMessage(QStringLiteral("メモリが足りません"));
    }
}

void CBrindletDlg::EnableControls(bool bEnable)
{
    // In this order: IDC_SAVE, IDC_BROWSE_SAVETO, IDC_BROWSE_TARGET, IDC_SAVETO, IDC_TARGET,
    // then IDC_ADD_LIBRARY and IDC_HASH.
    m_pSave->setEnabled(bEnable);
    m_pBrowseSaveTo->setEnabled(bEnable);
    m_pBrowseTarget->setEnabled(bEnable);
    m_pSaveTo->setEnabled(bEnable);
    m_pTarget->setEnabled(bEnable);
    m_pAddLibrary->setEnabled(bEnable);
    m_pHash->setEnabled(bEnable);
}

bool CBrindletDlg::FieldPath(const QLineEdit* pEdit, const std::string& commandLineBytes, std::string& path)
{
    const QString text = pEdit->text();
    if (m_bCommandLine && text == FromSystemPath(commandLineBytes)) {
        path = commandLineBytes;
        return true;
    }
    if (!RepresentsBytes(text)) {
        ShowMessage(UNREPRESENTABLE_TEXT.arg(text));
        return false;
    }
    path = ToSystemPath(text);
    return true;
}

void CBrindletDlg::StartJob(const std::string& target, const std::string& saveTo)
{
    m_pJob = std::make_unique<CSaveJob>(target, saveTo, m_nThreads > 0 ? m_nThreads : DefaultScanThreads(),
                                        CHashChoice{m_pHash->isChecked(), 0});
    m_pJob->SetTestOptions(m_testOptions);
    m_pJob->SetRecording(m_recording);
    m_strSavedTarget = target;
    m_strSavedCatalog = saveTo;
    m_bLastSaveSucceeded = false;
    m_bLastSaveHadWarnings = false;
    m_bLastLibraryAddFailed = false;
    m_bCancelRequested = false;
    m_bStopping.store(false, std::memory_order_relaxed);
    m_jobClock.start();
    m_timedPhase = CSaveJob::Phase::PHASE_READING;
    m_rate.Restart(0, 0);
    m_pStatus->SetElapsed(ElapsedText(0));
    m_pStatus->SetRate(QString());
    m_pStatus->SetBar(0, -1);
    m_pStatus->SetCurrentFolder(QString());
    m_pStatus->EnableCancel(true);
    const unsigned serial = ++m_nJobSerial;
    m_pObserver = std::make_unique<CJobObserver>(this, serial, m_testOptions.m_workerHook);
    try {
        m_pJob->Start(m_pObserver.get(), [this, serial] {
            QMetaObject::invokeMethod(
                this, [this, serial] { OnJobFinished(serial); }, Qt::QueuedConnection);
        });
    } catch (...) {
        m_pJob.reset();
        m_pObserver.reset();
        throw;
    }
}

void CBrindletDlg::StopJob()
{
    if (!IsJobRunning())
        return;
    m_bStopping.store(true, std::memory_order_relaxed);
    m_pJob->Stop();
    m_timer.stop();
    m_pJob.reset();
    m_pObserver.reset();
    ++m_nJobSerial;  // the stopped job's queued calls find a newer serial and do nothing
    EnableControls(true);
    m_pStatus->hide();
}

void CBrindletDlg::OnCancelJob()
{
    if (!IsJobRunning() || m_bCancelRequested)
        return;
    const unsigned serial = m_nJobSerial;
    if (m_prompts.MessageBox(this, QString::fromLatin1(BrindletProduct::APP_NAME),
                             QStringLiteral("保存を中止しますか？"),
                             IUserPrompts::Buttons::BUTTONS_OK_CANCEL) != IUserPrompts::Answer::ANSWER_OK)
        return;
    // The job may have ended, or the dialog closed, while the question was open.
    if (serial != m_nJobSerial || !IsJobRunning())
        return;
    m_bCancelRequested = true;
    m_bStopping.store(true, std::memory_order_relaxed);
    m_pStatus->EnableCancel(false);
    m_pJob->Cancel();  // the job ends as cancelled; OnJobFinished says so
}

void CBrindletDlg::done(int result)
{
    StopJob();
    QDialog::done(result);
}

void CBrindletDlg::OnJobStateText(unsigned serial, const QString& text)
{
    if (serial != m_nJobSerial)
        return;
    m_pStatus->SetState(text);
    if (!m_timer.isActive())
        m_timer.start();  // the first state text is where the timer starts
}

void CBrindletDlg::OnJobProgressStopped(unsigned serial)
{
    if (serial != m_nJobSerial)
        return;
    m_timer.stop();
    OnFinalProgress();  // once more, so that the final counts show
}

void CBrindletDlg::OnTimer() { ShowProgress(false); }

void CBrindletDlg::OnFinalProgress() { ShowProgress(true); }

void CBrindletDlg::ShowProgress(bool bFinal)
{
    if (!m_pJob)
        return;
    const CSaveJob::Phase phase = m_pJob->GetPhase();
    const CProgressCounters& progress = m_pJob->GetProgress();
    DisplayProgress(phase, progress);
    const qint64 now = m_jobClock.elapsed();
    m_pStatus->SetElapsed(ElapsedText(now));
    const qint64 scanned = PhaseEntries(CSaveJob::Phase::PHASE_READING, progress);
    if (bFinal) {
        // Every entry was read once and stored once: the job's rate is the entries over
        // the whole time, taken over at least a second.
        m_pStatus->SetRate(RateText(scanned, std::max(now, RATE_MIN_SPAN_MS)));
    } else {
        // The running phase's own rate over the last seconds: saving goes over the entries
        // read once more.
        if (phase != m_timedPhase) {
            m_timedPhase = phase;
            m_nPhaseStartMs = now;
            m_rate.Restart(now, PhaseEntries(phase, progress));
        } else {
            m_rate.Add(now, PhaseEntries(phase, progress));
        }
        if (phase == CSaveJob::Phase::PHASE_HASHING) {  // bytes a second; the bytes and time left below
            const CHashProgressText text = FormatHashProgress(progress, now - m_nPhaseStartMs);
            m_pStatus->SetRate(QString::fromStdString(text.m_strPerSecond));
            m_pStatus->SetCurrentFolder(QString::fromStdString(
                text.m_strLeft.empty() ? text.m_strBytes : text.m_strBytes + "、" + text.m_strLeft));
        } else {
            m_pStatus->SetRate(RateText(m_rate.PerSecond(), 1000));
        }
    }
    if (phase == CSaveJob::Phase::PHASE_SAVING) {
        m_pStatus->SetBar(PhaseEntries(phase, progress), scanned);
        m_pStatus->SetCurrentFolder(QString());
    } else if (phase == CSaveJob::Phase::PHASE_HASHING) {
        // The bytes hashed of those to hash.
        m_pStatus->SetBar(ReadCounter(progress.m_hashedBytes), ReadCounter(progress.m_bytesToHash));
    } else if (!bFinal) {
        m_pStatus->SetCurrentFolder(CurrentFolderText());
    }
}

QString CBrindletDlg::CurrentFolderText()
{
    const QString inside =
        QString::fromStdU16String(m_pJob->CurrentFolder()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString target = FromSystemPath(RemoveTrailingSlash(m_strSavedTarget));
    return target == QStringLiteral("/") && !inside.isEmpty() ? inside : target + inside;
}

void CBrindletDlg::DisplayProgress(CSaveJob::Phase phase, const CProgressCounters& progress)
{
    if (phase == CSaveJob::Phase::PHASE_HASHING) {
        // The fields are narrow: the files here, the bytes and the time left on the line
        // below (ShowProgress); the folders read stay shown, even when reading was over
        // before the first tick.
        m_pStatus->SetFiles(QString::fromStdString(FormatHashProgress(progress, 0).m_strFiles));
        m_pStatus->SetFolders(QString::number(ReadCounter(progress.m_scannedFolders)));
        return;
    }
    std::string folders, files;
    if (!FormatProgress(phase, progress, folders, files))
        return;
    m_pStatus->SetFiles(QString::fromStdString(files));  // the file field first
    m_pStatus->SetFolders(QString::fromStdString(folders));
}

QString CBrindletDlg::AddToLibrary()
{
    if (!m_pAddLibrary->isChecked())
        return QString();
    // Reading the new catalog's header and one transaction: short enough for this thread.
    const CLibraryAddResult added = AddSavedCatalogToLibrary(
        {m_strSavedCatalog, m_strSavedTarget, m_libraryLabel, int64_t(std::time(nullptr)), {}});
    m_bLastLibraryAddFailed = !added.m_bAdded;
    if (!added.m_bAdded)
        return QStringLiteral("\n\n警告: カタログは保存しましたが、ライブラリに追加できませんでした。\n%1")
            .arg(QString::fromUtf8(added.m_strMessage));
    return QStringLiteral("\nライブラリに追加しました: %1").arg(QString::fromStdU16String(added.m_strLabel));
}

void CBrindletDlg::OnJobFinished(unsigned serial)
{
    if (serial != m_nJobSerial || !IsJobRunning())
        return;
    const CSaveResult result = m_pJob->TakeResult();  // the worker has ended: the one hand-over
    m_timer.stop();
    m_pJob.reset();
    m_pObserver.reset();
    m_bLastSaveSucceeded = result.Succeeded();
    m_bLastSaveHadWarnings = result.Succeeded() && result.HasWarnings();
    // "完了しました" only after a save that wrote its catalog, with what it had to leave out
    // and, when it was to go into the library, whether it did.
    if (result.Succeeded())
        ShowMessage(CompletionText(result) + AddToLibrary());
    else if (result.m_status == CSaveResult::Status::cancelled && m_bCancelRequested)
        ShowMessage(QStringLiteral("中止しました"));
    else if (result.m_status != CSaveResult::Status::cancelled)
        ShowMessage(QString::fromStdString(result.m_strMessage));
    EnableControls(true);
    m_pStatus->hide();
}
