/*
 * Shows a running load in three read-only fields. The caller hands over counters through Watch and
 * starts the timer; each tick then reads the counters afresh and rewrites the two count fields,
 * while the status text changes only through SetStatusText. Visibility and timer are independent:
 * hiding the dialog does not stop the ticks, StopTimer does.
 */
#include "ReadStatusDlg.h"

#include "DialogUnits.h"
#include "ProgressCounters.h"
#include "ViewerStrings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
void MakeLabel(QWidget* parent, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
}
}  // namespace

CReadStatusDlg::CReadStatusDlg(QWidget* parent) : QDialog(parent), m_pTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("読込中"));
    setModal(false);
    const CDialogUnits du(font());
    setFixedSize(du.Size(151, 84));
    // The label's rectangle is widened after the conversion from dialog units, by two pixels above
    // and below and eight on the right, to give the text more room.
    MakeLabel(this, QStringLiteral("ステータス"), du.Rect(15, 9, 31, 8).adjusted(0, -2, 8, 2));
    m_pStatus = MakeReadOnlyField(this, QString::number(IDC_STATUS), du.Rect(51, 7, 93, 14));
    MakeLabel(this, QStringLiteral("ファイル数"), du.Rect(14, 28, 32, 8).adjusted(0, -2, 8, 2));
    m_pFiles = MakeReadOnlyField(this, QString::number(IDC_FILES), du.Rect(51, 26, 93, 14));
    MakeLabel(this, QStringLiteral("フォルダ数"), du.Rect(14, 48, 32, 8).adjusted(0, -2, 8, 2));
    m_pFolders = MakeReadOnlyField(this, QString::number(IDC_FOLDERS), du.Rect(51, 45, 93, 14));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QString::number(IDCANCEL));
    cancel->setGeometry(du.Rect(51, 63, 50, 14));
    cancel->hide();  // a load cannot be cancelled
    m_pTimer->setInterval(TIMER_PERIOD_MS);
    connect(m_pTimer, &QTimer::timeout, this, [this] { RefreshCounts(); });
}

void CReadStatusDlg::SetStatusText(std::u16string_view text)
{
    m_pStatus->setText(QString::fromStdU16String(std::u16string(text)));
}

void CReadStatusDlg::ClearCounts()
{
    // Only the shown text goes: while the timer runs with counters set, the next tick fills both
    // fields again.
    m_pFiles->clear();
    m_pFolders->clear();
}

void CReadStatusDlg::RefreshCounts()
{
    // Without counters the fields keep their last text. The counters are not owned, so they must
    // stay alive until Watch gets another pointer or null.
    if (!m_pCounters)
        return;
    const CProgressCounters& c = *m_pCounters;
    m_pFiles->setText(
        QString::fromStdU16String(FormatLoadCount(ReadCounter(c.m_loadedFiles), ReadCounter(c.m_storedFiles))));
    m_pFolders->setText(
        QString::fromStdU16String(FormatLoadCount(ReadCounter(c.m_loadedFolders), ReadCounter(c.m_storedFolders))));
}

void CReadStatusDlg::StartTimer() { m_pTimer->start(); }
void CReadStatusDlg::StopTimer() { m_pTimer->stop(); }
void CReadStatusDlg::Show() { show(); }
void CReadStatusDlg::Hide() { hide(); }

QString CReadStatusDlg::StatusText() const { return m_pStatus->text(); }
QString CReadStatusDlg::FileCountText() const { return m_pFiles->text(); }
QString CReadStatusDlg::FolderCountText() const { return m_pFolders->text(); }
bool CReadStatusDlg::TimerActive() const { return m_pTimer->isActive(); }
