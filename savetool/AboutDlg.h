#pragma once
// CAboutDlg, dialog 100 "Brindlet について": the icon, the product name and version, OK.

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100, IDOK = 1 };
    explicit CAboutDlg(QWidget* pParent);

    // "Brindlet、バージョン 1.3", from the version compiled in.
    static QString VersionText();
};
