#pragma once
// CBrindletDlg, dialog IDD: the save tool's main window. Two fields (target folder IDC_TARGET,
// result file IDC_SAVETO), their browse buttons (IDC_BROWSE_TARGET, IDC_BROWSE_SAVETO) and
// 保存 (IDC_SAVE), which checks the fields and starts one CSaveJob (a background job) while
// the progress dialog CStatus shows the job's counters, the elapsed time, the entries per
// second (over the last seconds while running, the whole job's average at the end), the
// folder being read and, while saving, a bar of the records written, from a 100 ms timer
// (TIMER_PROGRESS). The check box ライブラリに追加 (IDC_ADD_LIBRARY,
// remembered in the profile) adds a written catalog to the catalog library; a library that
// refuses is a warning under 完了しました, never a failed save. The check box ハッシュも記録
// (IDC_HASH, remembered likewise) has the save hash every file's content too; the progress
// dialog then shows the files and bytes hashed, their rate and the time left. The progress dialog's キャンセル asks
// "保存を中止しますか？"; on OK the job is cancelled and ends as any job does, without its
// temporary and with an earlier catalog untouched, and "中止しました" is said.
//
// Threads: the job's observer calls arrive on the worker and are handed to this dialog's
// thread with queued calls; the timer reads the job's phase and its counters; the result
// is taken once, on the queued call that the worker's last act posts.
// Closing the dialog while a job runs cancels the job and waits for the worker, so the
// worker never outlives the dialog and the job leaves neither its temporary nor a partial
// catalog behind.

#include "LibraryAdd.h"
#include "SaveJob.h"
#include "SaveToolTestOptions.h"
#include "Status.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string>

class IUserPrompts;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

class CBrindletDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 102,
        IDC_TARGET = 1000,
        IDC_SAVETO = 1001,
        IDC_BROWSE_TARGET = 1002,
        IDC_BROWSE_SAVETO = 1003,
        IDC_SAVE = 1004,
        IDC_ADD_LIBRARY = 1005,
        IDC_HASH = 1006,
        IDM_ABOUTBOX = 16,
        TIMER_PROGRESS = 23429,
    };

    // prompts must outlive the dialog. In command-line mode (bCommandLine) the two fields
    // are filled from target and saveTo (bytes, as the system takes them) and the save
    // starts by itself once the dialog is first shown; an existing result file is then
    // overwritten without a question.
    CBrindletDlg(IUserPrompts& prompts, bool bCommandLine = false, const std::string& target = std::string(),
                 const std::string& saveTo = std::string(), QWidget* pParent = nullptr);
    // Stops a running job and waits for its worker.
    ~CBrindletDlg() override;

    // The command line's /library and /label: ticks the check box for this session (the
    // profile keeps the user's own choice) and gives the label.
    void SetLibraryChoice(const CLibraryChoice& choice);
    // The command line's /threads: the threads that read folders; 0 for the default.
    void SetThreads(int threads) { m_nThreads = threads; }
    // The command line's /hash: ticks ハッシュも記録 for this session (the profile keeps the
    // user's own choice).
    void SetHashChoice(bool bHash);
    // The command line's /plain and options: what every save of this session records.
    void SetRecording(CSaveRecording recording) { m_recording = std::move(recording); }

    // "Brindlet Version 1.3": product name and version compiled in; empty if unknown.
    static QString GetAppVersion();

    // Handlers of commands IDC_BROWSE_TARGET, IDC_BROWSE_SAVETO, IDC_SAVE and IDM_ABOUTBOX.
    // The folder picker opens at the folder typed in IDC_TARGET. The result-file picker
    // starts in the folder of the last choice; it proposes the target folder's name with
    // ".qdx" while IDC_SAVETO is empty, else the last chosen name.
    void OnBrowseTarget();
    void OnBrowseSaveTo();
    void OnSave();
    void OnAbout();
    // The progress dialog's キャンセル: asks, then cancels the running job.
    void OnCancelJob();
    // The timer display: the running job's phase and the progress counters into the
    // progress dialog.
    void OnTimer();
    // The display once the counters are final: the counts, the whole job's rate, a full bar.
    void OnFinalProgress();
    // Writes fields CStatus::IDC_FILES and then CStatus::IDC_FOLDERS from a job's counters
    // for phase (PHASE_READING plain counts, PHASE_SAVING "stored / scanned" pairs;
    // PHASE_HASHING writes IDC_FILES alone: files and bytes hashed of those to hash); any
    // other value leaves them unchanged.
    void DisplayProgress(CSaveJob::Phase phase, const CProgressCounters& progress);

    bool IsJobRunning() const { return m_pJob && m_pJob->IsRunning(); }
    // True when the last save that was started ran to the end and wrote its catalog.
    bool LastSaveSucceeded() const { return m_bLastSaveSucceeded; }
    // True when that catalog left out unreadable folders or holds changed names.
    bool LastSaveHadWarnings() const { return m_bLastSaveHadWarnings; }
    // True when that catalog was to go into the library and could not.
    bool LastLibraryAddFailed() const { return m_bLastLibraryAddFailed; }
    // The progress dialog (CStatus::IDD); owned by this dialog.
    CStatus* GetStatus() const { return m_pStatus; }
    // The popup that stands in for the system menu; the caller owns it.
    QMenu* CreateContextMenu();

    // Before a save starts (SaveToolTestOptions.h); handed on to each job it starts.
    void SetTestOptions(CSaveToolTestOptions options) { m_testOptions = std::move(options); }
    // True from the moment the dialog asks a running job to stop (closing it, or the
    // progress dialog's キャンセル confirmed). Any thread.
    bool IsStopping() const { return m_bStopping.load(std::memory_order_relaxed); }

    // Every way of closing (close box, Esc, accept/reject) ends here: stop the job first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    class CJobObserver;

    QPushButton* MakeButton(const QString& text, int id);
    void ShowMessage(const QString& text);
    void EnableControls(bool bEnable);
    void StartJob(const std::string& target, const std::string& saveTo);
    // The bytes of a path field: the command line's own bytes while the field still shows
    // them, else the text encoded for the system. False (after saying so) when the text
    // holds a character that stands for bytes it cannot give back.
    bool FieldPath(const QLineEdit* pEdit, const std::string& commandLineBytes, std::string& path);
    // Cancels a running job and waits for its worker; the job's queued calls are dropped.
    void StopJob();
    // Queued from the worker, on this dialog's thread. serial names the job they belong to.
    void OnJobStateText(unsigned serial, const QString& text);
    void OnJobProgressStopped(unsigned serial);
    void OnJobFinished(unsigned serial);
    void ShowProgress(bool bFinal);
    // The folder the running job reads, with the target in front.
    QString CurrentFolderText();
    // After a written catalog, when IDC_ADD_LIBRARY is ticked: adds it to the library and
    // returns the line for the completion message (a warning when the library refused).
    QString AddToLibrary();

    IUserPrompts& m_prompts;
    const bool m_bCommandLine;
    bool m_bInitialised = false;   // the first show has run the command-line start
    QLineEdit* m_pTarget;          // IDC_TARGET; owned through Qt parenting, like all controls
    QLineEdit* m_pSaveTo;          // IDC_SAVETO
    QPushButton* m_pBrowseTarget;  // IDC_BROWSE_TARGET
    QPushButton* m_pBrowseSaveTo;  // IDC_BROWSE_SAVETO
    QPushButton* m_pSave;          // IDC_SAVE
    QCheckBox* m_pAddLibrary;      // IDC_ADD_LIBRARY
    QCheckBox* m_pHash;            // IDC_HASH
    QAction* m_pAboutAction;       // IDM_ABOUTBOX, F1
    CStatus* m_pStatus;            // dialog CStatus::IDD, created hidden
    QTimer m_timer{this};          // TIMER_PROGRESS, 100 ms, runs while a job runs

    std::unique_ptr<CJobObserver> m_pObserver;  // the running job's; outlives its worker
    std::unique_ptr<CSaveJob> m_pJob;           // the running job; read by the timer
    CSaveRecording m_recording;
    unsigned m_nJobSerial = 0;
    bool m_bCancelRequested = false;  // the user confirmed stopping the running job
    QElapsedTimer m_jobClock;         // since the running job started
    CSaveJob::Phase m_timedPhase = CSaveJob::Phase::PHASE_READING;
    CRateMeter m_rate;           // of m_timedPhase, from when the timer first saw it
    qint64 m_nPhaseStartMs = 0;  // m_jobClock's time when the timer first saw m_timedPhase
    bool m_bLastSaveSucceeded = false;
    bool m_bLastSaveHadWarnings = false;
    bool m_bLastLibraryAddFailed = false;
    std::optional<std::u16string> m_libraryLabel;  // /label; none: the library's choice
    std::string m_strSavedTarget;                  // the running (or last) job's target and catalog, as bytes
    std::string m_strSavedCatalog;
    std::string m_strCommandLineTarget;  // bytes as given; the fields show them decoded
    std::string m_strCommandLineSaveTo;
    std::atomic<bool> m_bStopping{false};
    CSaveToolTestOptions m_testOptions;
    int m_nThreads = 0;
};
