#pragma once
// CStatus, dialog IDD "Working...": the progress display of a save. Modeless, owned by the
// main dialog, hidden between jobs. Its キャンセル button (IDCANCEL), Esc and the close box
// ask the main dialog to stop the job (CancelRequested); the main dialog asks the user and
// hides this dialog when the job has ended. Below the fields: a bar (IDC_PROGRESS) for a
// phase that knows its total, and the folder being read (IDC_CURRENT_FOLDER) in one line,
// shortened in the middle when it does not fit.

#include <QDialog>

#include <deque>
#include <utility>

class QLineEdit;
class QProgressBar;
class QPushButton;

// "0:12", "12:34", "1:02:03": a job's elapsed time from milliseconds (whole seconds).
QString ElapsedText(qint64 milliseconds);
// "毎秒 12,345 件": entries done per second, from the entries done in milliseconds (whole
// entries); "毎秒 0 件" before any time has passed.
QString RateText(qint64 entries, qint64 milliseconds);

// The shortest time a rate is taken over: a phase that has run for less, or a whole job
// that took less, counts as having taken this long, so its first moments or a tiny tree
// give no huge rate.
constexpr qint64 RATE_MIN_SPAN_MS = 1000;

// The rate of a running phase: the entries done over the last few seconds, from samples
// the timer adds (time since the job started, entries the phase has done).
class CRateMeter {
public:
    static constexpr qint64 WINDOW_MS = 3000;
    // A new phase starts at ms with entries already done.
    void Restart(qint64 ms, qint64 entries);
    void Add(qint64 ms, qint64 entries);
    // Entries per second over the window, over at least RATE_MIN_SPAN_MS; 0 without samples.
    qint64 PerSecond() const;

private:
    std::deque<std::pair<qint64, qint64>> m_samples;  // oldest first
};

// One line of text, shortened in the middle to the width it has, the whole text as its
// tooltip. Not a QLabel: the dialog's labels are its captions.
class CElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit CElidedLabel(QWidget* pParent);
    void SetFullText(const QString& text);
    QString FullText() const { return m_strFull; }
    // What is drawn: the text as it fits the width.
    QString ShownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QString m_strFull;
};

class CStatus : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 130,
        IDC_FOLDERS = 1005,
        IDC_FILES = 1006,
        IDC_STATE = 1007,
        IDC_ELAPSED = 1008,
        IDC_RATE = 1009,
        IDC_PROGRESS = 1010,
        IDC_CURRENT_FOLDER = 1011,
        IDCANCEL = 2
    };

    explicit CStatus(QWidget* pParent);

    // Fields IDC_FOLDERS ("フォルダ数"), IDC_FILES ("ファイル数"), IDC_STATE ("状態"),
    // IDC_ELAPSED ("経過時間") and IDC_RATE ("速度").
    void SetFolders(const QString& text);
    void SetFiles(const QString& text);
    void SetState(const QString& text);
    void SetElapsed(const QString& text);
    void SetRate(const QString& text);
    QString GetFolders() const;
    QString GetFiles() const;
    QString GetState() const;
    QString GetElapsed() const;
    QString GetRate() const;
    // The bar: done of total (shown), or hidden (total < 0). Its room stays either way, so
    // the dialog keeps its size from phase to phase.
    void SetBar(qint64 done, qint64 total);
    bool IsBarShown() const;
    int BarPermille() const;
    // The folder being read, as a whole path; empty clears the line.
    void SetCurrentFolder(const QString& path);
    QString GetCurrentFolder() const;
    // キャンセル greyed once the job has been asked to stop.
    void EnableCancel(bool bEnable);

    // キャンセル, Esc and the close box: the dialog stays as it is and says so.
    void reject() override;

signals:
    void CancelRequested();

private:
    QLineEdit* m_pFolders;  // owned by the dialog (Qt parent)
    QLineEdit* m_pFiles;
    QLineEdit* m_pState;
    QLineEdit* m_pElapsed;
    QLineEdit* m_pRate;
    QProgressBar* m_pBar;
    CElidedLabel* m_pFolder;
    QPushButton* m_pCancel;
};
