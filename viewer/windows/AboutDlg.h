#pragma once
// CAboutDlg (dialog 100): the application icon, "Quorrin、バージョン 1.3" and OK.

#include <QDialog>
#include <QIcon>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The version text, from the project version the build was made with.
    static QString VersionText();
    // Icon 128, drawn at the usual sizes.
    static QIcon AppIcon();
};
