#pragma once
// CFindStatusDlg (dialog IDD, "検索中"): the state of a search, the running number of hits
// (every 100 ms) and キャンセル. キャンセル, Esc and the close box ask the search to stop and
// show "中止中..."; the dialog closes only when the search has ended (OnSearchClose).
//
// One object lives as long as the document side of the windows and is shown again for
// every search. Controls keep their ids as object names: IDC_STATE, IDC_HITS, IDCANCEL
// キャンセル.

#include <QDialog>

#include <cstdint>
#include <functional>

class QLineEdit;
class QTimer;

class CFindStatusDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 314, IDCANCEL = 2, IDC_STATE = 1011, IDC_HITS = 1012 };
    static constexpr int TIMER_ID = 39231;
    static constexpr int TIMER_PERIOD_MS = 100;

    // hitCount: the running search's hits so far (its job's counter). cancel: asks the
    // search to stop. postSearchRun: queues ID_SEARCH_RUN for the main window.
    CFindStatusDlg(std::function<int64_t()> hitCount, std::function<void()> cancel, std::function<void()> postSearchRun,
                   QWidget* parent = nullptr);

    // Shows the dialog for a new search: "検索中", timer started, and ID_SEARCH_RUN posted.
    void OnInitDialog();
    void OnTimer();
    void OnCancelSearch();
    void OnSearchShowing();  // ID_SEARCH_SHOWING
    void OnSearchClose();    // ID_SEARCH_CLOSE

    void reject() override;

    QString StatusText() const;
    QString CountText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<int64_t()> m_hitCount;
    std::function<void()> m_cancel;
    std::function<void()> m_postSearchRun;
    QLineEdit* m_pStatus;
    QLineEdit* m_pCount;
    QTimer* m_pTimer;
    bool m_bClosing = false;
};
