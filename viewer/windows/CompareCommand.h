#pragma once
// The command カタログと比較... (ID_FILE_COMPARE): picks a second catalog, reads it beside
// the open one and compares them on a background job (progress and cancel in a modal
// progress dialog), then shows the differences in a CCompareWindow. The picked catalog is
// the old side, the open one the new side: "追加" is what the open catalog has and the
// other lacks.
//
// The job only reads the document's tree; while it runs the application counts as busy,
// so nothing loads another catalog over that tree (IsRunning). Stop before the document's
// tree goes. Owns the comparison window (one at a time: a new comparison replaces it).
// User-interface thread only.

#include "BackgroundJob.h"
#include "CatalogDiff.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class CCompareWindow;
class CQuorrinDoc;
class IViewerPrompts;
class QProgressDialog;
class QTimer;
class QWidget;

class CCompareCommand : public QObject {
    Q_OBJECT
public:
    // mainWindow: the owner of the dialogs and what a jump brings to the front.
    // openName: the open catalog's name as the title shows it.
    CCompareCommand(CQuorrinDoc& doc, IViewerPrompts& prompts, std::function<QWidget*()> mainWindow,
                    std::function<QString()> openName);
    ~CCompareCommand() override;

    // ID_FILE_COMPARE: enabled when a catalog is open and nothing holds the document.
    void OnCompare();
    // Compares the open catalog with the one at path (bytes), as after the picker.
    void Compare(const std::string& path, const QString& shownName);

    bool IsRunning() const { return m_job.IsRunning(); }
    // Cancels and waits for a running comparison (the tree is about to go).
    void Stop();
    // Closes the comparison window (another catalog was opened: its jumps would go there).
    void CloseWindow();

    CCompareWindow* Window() const { return m_pWindow.get(); }
    // The progress dialog while a comparison runs (null otherwise).
    QProgressDialog* ProgressDialog() const { return m_pProgress.get(); }

signals:
    // The job has ended and its result was handled (shown, reported or dropped).
    void Finished();

private:
    void OnJobFinished();

    CQuorrinDoc& m_doc;
    IViewerPrompts& m_prompts;
    std::function<QWidget*()> m_mainWindow;
    std::function<QString()> m_openName;
    CBackgroundJob<CDiffResult> m_job;
    QString m_strOtherName;
    std::string m_strOtherPath;
    std::unique_ptr<QProgressDialog> m_pProgress;
    QTimer* m_pTimer;
    std::unique_ptr<CCompareWindow> m_pWindow;
};
