#pragma once
// CStatus, dialog IDD "Working...": the progress display of a save. Modeless, owned by the
// main dialog, hidden between jobs. Its キャンセル button (IDCANCEL), Esc and the close box only
// hide it; the job goes on (closing the main dialog is what stops a job).

#include <QDialog>

class QLineEdit;

class CStatus : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 130, IDC_FOLDERS = 1005, IDC_FILES = 1006, IDC_STATE = 1007, IDCANCEL = 2 };

    explicit CStatus(QWidget* pParent);

    // Fields IDC_FOLDERS ("フォルダ数"), IDC_FILES ("ファイル数") and IDC_STATE ("状態").
    void SetFolders(const QString& text);
    void SetFiles(const QString& text);
    void SetState(const QString& text);
    QString GetFolders() const;
    QString GetFiles() const;
    QString GetState() const;

private:
    QLineEdit* m_pFolders;  // owned by the dialog (Qt parent)
    QLineEdit* m_pFiles;
    QLineEdit* m_pState;
};
