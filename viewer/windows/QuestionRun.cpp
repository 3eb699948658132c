/*
 * Shows the stages of a search in a status label, a progress bar and a cancel button that the
 * window owns. CQuestionRun calls these methods as its job starts, ticks, is cancelled and ends;
 * no state is kept here beyond the controls.
 */
#include "QuestionRun.h"

#include "DuplicateScope.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

CQuestionRunControls::CQuestionRunControls(QLabel& status, QProgressBar& progress, QPushButton& cancel)
    : m_status(status), m_progress(progress), m_cancel(cancel)
{
    // Equal limits of 0 turn the bar into a busy indicator without a percentage.
    m_progress.setRange(0, 0);
    m_progress.setTextVisible(false);
    HideProgress();
}

void CQuestionRunControls::ShowRunning()
{
    m_status.setText(QStringLiteral("検索しています..."));
    m_progress.show();
    m_cancel.show();
}

void CQuestionRunControls::ShowFilesRead(int64_t files)
{
    m_status.setText(QStringLiteral("検索しています... ファイル %1 個を読みました").arg(Grouped(uint64_t(files))));
}

// The bar and the button stay up, for the worker runs on until its next check.
void CQuestionRunControls::ShowCancelling() { m_status.setText(QStringLiteral("検索を中止しています...")); }

void CQuestionRunControls::ShowStopped()
{
    HideProgress();
    m_status.setText(QStringLiteral("検索を中止しました"));
}

void CQuestionRunControls::HideProgress()
{
    m_progress.hide();
    m_cancel.hide();
}

// The bar is already gone: CQuestionRun calls HideProgress before this and before ShowEnded.
void CQuestionRunControls::ShowFinished() { m_status.setText(QStringLiteral("検索が終わりました")); }

void CQuestionRunControls::ShowEnded(const QString& failure)
{
    m_status.setText(failure.isEmpty() ? QStringLiteral("検索を中止しました") : QStringLiteral("検索できませんでした"));
}

QString CQuestionRunControls::NoMemoryText() { return QStringLiteral("メモリが足りないため、検索できませんでした。"); }

QString CQuestionRunControls::ExceptionText(const std::exception& e)
{
    // An empty text would read as a cancel, and the empty result as the answer.
    const QString text = QString::fromLocal8Bit(e.what());
    return text.isEmpty() ? QStringLiteral("予期しないエラーのため、検索できませんでした。") : text;
}
