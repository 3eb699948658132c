#pragma once
// CReadStatusDlg (dialog IDD): the load progress dialog the document drives. Modeless and
// without owner; it exists hidden between loads. Controls keep their ids as object names:
// IDC_STATUS, IDC_FILES (files read / total), IDC_FOLDERS (folders read / total).

#include "LoadProgress.h"

#include <QDialog>

class QLineEdit;
class QTimer;

class CReadStatusDlg : public QDialog, public ILoadProgress {
    Q_OBJECT
public:
    enum { IDD = 310, IDCANCEL = 2, IDC_FILES = 1000, IDC_FOLDERS = 1001, IDC_STATUS = 1002 };
    static constexpr int TIMER_ID = 23429;
    static constexpr int TIMER_PERIOD_MS = 100;

    explicit CReadStatusDlg(QWidget* parent = nullptr);

    void Watch(const CProgressCounters* pCounters) override { m_pCounters = pCounters; }
    void SetStatusText(std::u16string_view text) override;
    void ClearCounts() override;
    void RefreshCounts() override;
    void StartTimer() override;
    void StopTimer() override;
    void Show() override;
    void Hide() override;

    QString StatusText() const;
    QString FileCountText() const;
    QString FolderCountText() const;
    bool TimerActive() const;

private:
    QLineEdit* m_pStatus;
    QLineEdit* m_pFiles;
    QLineEdit* m_pFolders;
    QTimer* m_pTimer;
    const CProgressCounters* m_pCounters = nullptr;
};
