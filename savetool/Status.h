#pragma once
// CStatus, dialog IDD "Working...": the progress display of a save. Modeless, owned by the
// main dialog, hidden between jobs. Its キャンセル button (IDCANCEL), Esc and the close box
// ask the main dialog to stop the job (CancelRequested); the main dialog asks the user and
// hides this dialog when the job has ended.

#include <QDialog>

class QLineEdit;
class QPushButton;

// "0:12", "12:34", "1:02:03": a job's elapsed time from milliseconds (whole seconds).
QString ElapsedText(qint64 milliseconds);
// "毎秒 12,345 件": entries done per second, from the entries done in milliseconds (whole
// entries); "毎秒 0 件" before any time has passed.
QString RateText(qint64 entries, qint64 milliseconds);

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
    QPushButton* m_pCancel;
};
