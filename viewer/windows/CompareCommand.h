#pragma once
// The command カタログと比較... (ID_FILE_COMPARE): picks a second catalog, reads it beside
// the open one and compares them on a background job (progress and cancel in a modal
// progress dialog), then shows the differences in a CCompareWindow. The old side is the
// catalog saved earlier (CatalogSaveTime, OpenCatalogSide), the other the new side:
// "追加" is what the new one has and the old one lacks. The window's 入れ替え compares
// again with the sides swapped.
//
// The job only reads the document's tree; while it runs the application counts as busy,
// so nothing loads another catalog over that tree (IsRunning). Stop before the document's
// tree goes. Owns the comparison window (one at a time: a new comparison replaces it).
// User-interface thread only.
//
// ディスクと照合... (ID_FILE_VERIFY) runs the check of qdx verify (DiskVerify.h) on a job of
// its own the same way and shows it in the same window: the open catalog as the old side,
// its disk as it is now as the new one. It reads the catalog's file, not the tree.

#include "BackgroundJob.h"
#include "CatalogDiff.h"
#include "DiskVerify.h"

#include <QObject>
#include <QString>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CCompareWindow;
class CQuorrinDoc;
class IViewerPrompts;
class QProgressDialog;
class QTimer;
class QWidget;

// When the catalog at path was saved, as far as it is known: today the write time of its
// file, the one fact every catalog has. None when the file cannot be looked at.
std::optional<timespec> CatalogSaveTime(const std::string& path);
// The side the open catalog takes: the old one when it was saved before the other; the
// new one otherwise, also when a time is not known or both are the same.
TreeSide OpenCatalogSide(const std::optional<timespec>& openSaved, const std::optional<timespec>& otherSaved);
// "2024/03/05 09:07" in local time; empty when not known.
QString SaveTimeText(const std::optional<timespec>& saved);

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
    // 入れ替え: the last comparison again, with the sides swapped.
    void SwapSides();
    // ID_FILE_VERIFY: the open catalog against its disk. paths: where the disk is looked
    // for (null: the system's own places).
    void OnVerify(const CSystemPaths* paths = nullptr);

    bool IsRunning() const { return m_job.IsRunning() || m_verifyJob.IsRunning(); }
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
    void OnVerifyFinished();
    // The progress dialog of a job that has started, under title.
    void ShowProgress(const QString& title);
    // A window's jump: the entry at a path shown in the main window.
    std::function<bool(const std::u16string&)> Jump();
    void ShowVerified(CVerifyResult& result);
    // Starts the job over the open tree and m_strOtherPath, the tree on m_treeSide.
    void StartJob();

    CQuorrinDoc& m_doc;
    IViewerPrompts& m_prompts;
    std::function<QWidget*()> m_mainWindow;
    std::function<QString()> m_openName;
    CBackgroundJob<CDiffResult> m_job;
    CBackgroundJob<CVerifyResult> m_verifyJob;
    QString m_strOtherName;
    std::string m_strOtherPath;
    TreeSide m_treeSide = TreeSide::newSide;   // of the running or last job
    TreeSide m_shownSide = TreeSide::newSide;  // of the window's comparison
    std::optional<timespec> m_otherSaved;
    std::optional<timespec> m_openSaved;
    std::unique_ptr<QProgressDialog> m_pProgress;
    QTimer* m_pTimer;
    std::unique_ptr<CCompareWindow> m_pWindow;
};
