#pragma once
// CAboutDlg, dialog IDD "<product> について": the application icon (IDR_MAINFRAME),
// "<product>、バージョン <major>.<minor>" and OK (IDOK). Each program passes its own product
// name, version and icon.

#include <QDialog>
#include <QIcon>
#include <QString>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100, IDOK = 1, IDR_MAINFRAME = 128 };
    CAboutDlg(const QString& productName, int versionMajor, int versionMinor, const QIcon& icon,
              QWidget* pParent = nullptr);
};
