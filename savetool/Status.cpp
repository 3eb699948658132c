/*
 * Shows the progress of a running job in a modeless dialog and prepares the texts and rates for
 * it. The dialog computes nothing about the job: its owner pushes in finished strings and the
 * bar's numbers, and gets back only the CancelRequested signal. CRateMeter is separate from the
 * widgets and turns timed samples into a recent speed; it needs a Restart at each new phase and
 * then samples in order of time. The folder line is shortened anew each time it is painted, so it
 * follows the dialog's width.
 */
#include "Status.h"

#include "DialogUnits.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPainter>
#include <QSizePolicy>

#include <algorithm>

namespace {
// 1234567 → "1,234,567": the grouping does not follow the locale, like the other texts.
QString Grouped(qint64 value)
{
    // Negative values count as 0, so no minus sign can upset the grouping.
    QString digits = QString::number(value < 0 ? 0 : value);
    // Works from the right, so an inserted comma does not move the places still to come. For
    // 1234567 the commas go in at 4 and then 1; three digits start at 0 and get none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}
}  // namespace

QString ElapsedText(qint64 milliseconds)
{
    // Parts of a second are dropped, not rounded: 754999 ms is 754 seconds and shows as "12:34".
    // Negative times show as "0:00".
    const qint64 seconds = milliseconds < 0 ? 0 : milliseconds / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString secs = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(secs);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs);
}

QString RateText(qint64 entries, qint64 milliseconds)
{
    // 500 entries in 2000 ms give 250. The time is used as passed in, without RATE_MIN_SPAN_MS,
    // and the test keeps zero from being a divisor.
    const qint64 perSecond =
        milliseconds <= 0 || entries <= 0 ? 0 : qint64(double(entries) * 1000.0 / double(milliseconds));
    return QStringLiteral("毎秒 %1 件").arg(Grouped(perSecond));
}

void CRateMeter::Restart(qint64 ms, qint64 entries)
{
    // Samples of the phase before must go, since its entries are a different count and the
    // difference would mean nothing. The new first sample is the base that later ones are measured
    // from.
    m_samples.clear();
    m_samples.emplace_back(ms, entries);
}

void CRateMeter::Add(qint64 ms, qint64 entries)
{
    // Times must not run backwards, as the trimming below relies on the oldest sample being in
    // front. With samples each second from 0, adding 4000 drops the one at 0 and keeps 1000,
    // exactly 3000 ms back. Two samples stay in any case, so after a long pause the rate covers
    // the whole gap.
    m_samples.emplace_back(ms, entries);
    // Keep one sample at or before the window's start, so the window is always covered.
    while (m_samples.size() > 2 && m_samples[1].first <= ms - WINDOW_MS)
        m_samples.pop_front();
}

qint64 CRateMeter::PerSecond() const
{
    if (m_samples.empty())
        return 0;
    const auto& [firstMs, firstEntries] = m_samples.front();
    const auto& [lastMs, lastEntries] = m_samples.back();
    // A single sample is both front and back, so the difference is 0 and so is the rate.
    const qint64 entries = lastEntries - firstEntries;
    if (entries <= 0)
        return 0;
    // 200 entries within the first 500 ms count as 200 per second, not 400, because the span is
    // raised to RATE_MIN_SPAN_MS.
    return qint64(double(entries) * 1000.0 / double(std::max(lastMs - firstMs, RATE_MIN_SPAN_MS)));
}

CElidedLabel::CElidedLabel(QWidget* pParent) : QWidget(pParent)
{
    // Any width: the text is shortened to it, never the dialog widened by a long path.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CElidedLabel::SetFullText(const QString& text)
{
    // A timer may set the same path again and again; an unchanged text costs no repaint.
    if (text == m_strFull)
        return;
    m_strFull = text;
    setToolTip(text);
    update();
}

QString CElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(m_strFull, Qt::ElideMiddle, std::max(0, contentsRect().width()));
}

// The width is 0 and the height one line, whatever the text, so a new path never calls for a new
// layout.
QSize CElidedLabel::sizeHint() const { return {0, fontMetrics().height()}; }
QSize CElidedLabel::minimumSizeHint() const { return sizeHint(); }

void CElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

CStatus::CStatus(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Working..."));
    // Non-modal, so the owner's window stays usable and can put its own question to the user while
    // this one is open.
    setModal(false);
    // A popup with title bar and close box, nothing else.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    const CDialogUnits du(font());
    m_pFolders = MakeReadOnlyField(this, QString::number(IDC_FOLDERS));
    m_pFiles = MakeReadOnlyField(this, QString::number(IDC_FILES));
    m_pState = MakeReadOnlyField(this, QString::number(IDC_STATE));
    m_pElapsed = MakeReadOnlyField(this, QString::number(IDC_ELAPSED));
    m_pRate = MakeReadOnlyField(this, QString::number(IDC_RATE));
    for (QLineEdit* pEdit : {m_pFolders, m_pFiles, m_pState, m_pElapsed, m_pRate})
        pEdit->setMinimumWidth(du.X(72));

    auto* pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(du.X(8));
    pGrid->setVerticalSpacing(du.Y(5));
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    pGrid->addWidget(new QLabel(QStringLiteral("フォルダ数"), this), 0, 0, labelAlign);
    pGrid->addWidget(m_pFolders, 0, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("ファイル数"), this), 1, 0, labelAlign);
    pGrid->addWidget(m_pFiles, 1, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("状態"), this), 2, 0, labelAlign);
    pGrid->addWidget(m_pState, 2, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("経過時間"), this), 3, 0, labelAlign);
    pGrid->addWidget(m_pElapsed, 3, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("速度"), this), 4, 0, labelAlign);
    pGrid->addWidget(m_pRate, 4, 1);

    // Room for a bar whenever a phase knows its total; shown only then.
    m_pBar = new QProgressBar(this);
    m_pBar->setObjectName(QString::number(IDC_PROGRESS));
    // The bar counts in thousandths, the unit that SetBar sets and BarPermille returns.
    m_pBar->setRange(0, 1000);
    m_pBar->setTextVisible(false);
    QSizePolicy barPolicy = m_pBar->sizePolicy();
    // A hidden widget normally gives up its place in the layout; this keeps it, so the fields do
    // not move when the bar comes and goes.
    barPolicy.setRetainSizeWhenHidden(true);
    m_pBar->setSizePolicy(barPolicy);
    m_pBar->hide();
    m_pFolder = new CElidedLabel(this);
    m_pFolder->setObjectName(QString::number(IDC_CURRENT_FOLDER));

    m_pCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_pCancel->setObjectName(QString::number(IDCANCEL));
    m_pCancel->setMinimumWidth(du.X(50));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // this one and ask to cancel.
    m_pCancel->setAutoDefault(false);
    // Goes through reject like Esc and the close box, so all three end in the same signal.
    connect(m_pCancel, &QPushButton::clicked, this, &CStatus::reject);
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pCancel);
    pButtons->addStretch();

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(du.X(7), du.Y(7), du.X(7), du.Y(7));
    pLayout->addLayout(pGrid);
    pLayout->addSpacing(du.Y(3));
    pLayout->addWidget(m_pBar);
    pLayout->addWidget(m_pFolder);
    pLayout->addSpacing(du.Y(4));
    pLayout->addLayout(pButtons);
    // The size in dialog units is a minimum; a larger font or style widens it to what the layout
    // needs. This has to come after the layout is filled.
    resize(du.Size(127, 86).expandedTo(sizeHint()));
}

void CStatus::SetFolders(const QString& text) { m_pFolders->setText(text); }
void CStatus::SetFiles(const QString& text) { m_pFiles->setText(text); }
void CStatus::SetState(const QString& text) { m_pState->setText(text); }
QString CStatus::GetFolders() const { return m_pFolders->text(); }
QString CStatus::GetFiles() const { return m_pFiles->text(); }
QString CStatus::GetState() const { return m_pState->text(); }
void CStatus::SetElapsed(const QString& text) { m_pElapsed->setText(text); }
void CStatus::SetRate(const QString& text) { m_pRate->setText(text); }
QString CStatus::GetElapsed() const { return m_pElapsed->text(); }
QString CStatus::GetRate() const { return m_pRate->text(); }
void CStatus::SetBar(qint64 done, qint64 total)
{
    if (total < 0) {
        m_pBar->hide();
        return;
    }
    // A total of 0 has nothing left to do and shows a full bar, which also avoids dividing by
    // zero. Otherwise 1 of 3 gives 333, and a count beyond its total stays at 1000.
    const qint64 permille = total == 0 ? 1000 : std::clamp<qint64>(done * 1000 / total, 0, 1000);
    m_pBar->setValue(int(permille));
    m_pBar->show();
}

// Asks for the bar's own hidden flag and not isVisible(), which would be false whenever the dialog
// itself is not on screen.
bool CStatus::IsBarShown() const { return !m_pBar->isHidden(); }
// Hiding the bar does not reset it, so this still gives the last value set.
int CStatus::BarPermille() const { return m_pBar->value(); }
void CStatus::SetCurrentFolder(const QString& path) { m_pFolder->SetFullText(path); }
QString CStatus::GetCurrentFolder() const { return m_pFolder->FullText(); }

// Affects the button alone: Esc and the close box still emit CancelRequested, so the receiver must
// cope with a repeated request.
void CStatus::EnableCancel(bool bEnable) { m_pCancel->setEnabled(bEnable); }

// Not QDialog::reject: the dialog would hide while the job goes on. A close box that is
// refused this way is ignored by QDialog::closeEvent, so the dialog stays.
void CStatus::reject() { emit CancelRequested(); }
