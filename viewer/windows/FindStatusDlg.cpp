/*
 * Shows how a running search is going and passes a cancel request on, without ending the search
 * itself. OnInitDialog resets the fields, starts the timer and then asks for the search; each tick
 * reads the hit count through a callback; OnSearchClose stops the timer and hides the dialog. The
 * button, Esc and the close box all lead to OnCancelSearch, which leaves the dialog open.
 */
#include "FindStatusDlg.h"

#include "DialogUnits.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

CFindStatusDlg::CFindStatusDlg(std::function<int64_t()> hitCount, std::function<void()> cancel,
                               std::function<void()> postSearchRun, QWidget* parent)
    : QDialog(parent), m_hitCount(std::move(hitCount)), m_cancel(std::move(cancel)),
      m_postSearchRun(std::move(postSearchRun)), m_pTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("検索中"));
    const CDialogUnits du(font());
    setFixedSize(du.Size(167, 66));
    auto* pCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    pCancel->setObjectName(QString::number(IDCANCEL));
    pCancel->setGeometry(du.Rect(58, 45, 50, 14));
    connect(pCancel, &QPushButton::clicked, this, &CFindStatusDlg::OnCancelSearch);
    auto* state = new QLabel(QStringLiteral("状態"), this);
    state->setGeometry(du.Rect(29, 10, 17, 8).adjusted(-4, -2, 4, 2));
    m_pStatus = MakeReadOnlyField(this, QString::number(IDC_STATE), du.Rect(56, 7, 104, 14));
    auto* hits = new QLabel(QStringLiteral("検索結果"), this);
    hits->setGeometry(du.Rect(13, 29, 33, 8).adjusted(-4, -2, 4, 2));
    m_pCount = MakeReadOnlyField(this, QString::number(IDC_HITS), du.Rect(56, 26, 104, 14));
    m_pTimer->setInterval(TIMER_PERIOD_MS);
    connect(m_pTimer, &QTimer::timeout, this, &CFindStatusDlg::OnTimer);
}

void CFindStatusDlg::OnInitDialog()
{
    m_pStatus->setText(QStringLiteral("検索中"));
    m_pCount->clear();  // empty until the first tick
    m_bClosing = false;
    m_pTimer->start();
    show();
    raise();
    if (QWidget* cancel = findChild<QWidget*>(QString::number(IDCANCEL)))
        cancel->setFocus();
    // Comes last, so the fields are reset and the timer runs before the search is asked for.
    if (m_postSearchRun)
        m_postSearchRun();
}

// Without a count callback the field shows 0.
void CFindStatusDlg::OnTimer() { m_pCount->setText(QString::number(m_hitCount ? m_hitCount() : 0)); }

void CFindStatusDlg::OnCancelSearch()
{
    m_pStatus->setText(QStringLiteral("中止中..."));
    if (m_cancel)
        m_cancel();
}

void CFindStatusDlg::OnSearchShowing()
{
    m_pStatus->setText(QStringLiteral("結果表示の準備中"));
    // Refreshes the number at once instead of leaving the one from the last tick.
    OnTimer();
}

void CFindStatusDlg::OnSearchClose()
{
    m_pTimer->stop();
    // From here on closeEvent lets the window close instead of asking for another cancel;
    // OnInitDialog clears the flag for the next search.
    m_bClosing = true;
    hide();
    setResult(QDialog::Accepted);
}

void CFindStatusDlg::reject()
{
    // Esc acts like キャンセル: the dialog stays until the search has ended.
    OnCancelSearch();
}

void CFindStatusDlg::closeEvent(QCloseEvent* event)
{
    if (m_bClosing) {
        event->accept();
        return;
    }
    event->ignore();
    OnCancelSearch();
}

QString CFindStatusDlg::StatusText() const { return m_pStatus->text(); }
QString CFindStatusDlg::CountText() const { return m_pCount->text(); }
