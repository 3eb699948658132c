#pragma once
// CStatus, dialog 130 "Working...": the progress display of a save. Modeless, owned by the
// main dialog, hidden between jobs. Its キャンセル button (2), Esc and the close box only
// hide it; the job goes on (closing the main dialog is what stops a job).

#include <QDialog>

class QLineEdit;

class CStatus : public QDialog {
    Q_OBJECT
public:
    enum { IDC_FOLDERS = 1005, IDC_FILES = 1006, IDC_STATE = 1007, IDCANCEL = 2 };

    explicit CStatus(QWidget* pParent);

    // Fields 1005 ("フォルダ数"), 1006 ("ファイル数") and 1007 ("状態").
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
