/*
 * Asks for paths with a modal QFileDialog made anew for each question. A picker returns false and
 * leaves its output alone when the user cancels or nothing is selected; otherwise it hands out the
 * selection as Qt text, where bytes that are not UTF-8 show as U+FFFD.
 */
#include "QtViewerPrompts.h"

#include <QFileDialog>

bool CQtViewerPrompts::PickOpenFile(QWidget* owner, QString& path)
{
    return PickOpenFile(owner, QStringLiteral("開く"), path);
}

bool CQtViewerPrompts::PickOpenFile(QWidget* owner, const QString& title, QString& path)
{
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // One file, which must exist; the dialog does not accept a typed name that is not there.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("すべてのファイル (*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return !path.isEmpty();
}

bool CQtViewerPrompts::PickOpenFiles(QWidget* owner, const QString& title, QStringList& paths)
{
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The first filter applies at first, so other files appear only once the user switches to the
    // second.
    dialog.setNameFilter(QStringLiteral("カタログ (*.qdx);;すべてのファイル (*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    paths = dialog.selectedFiles();
    return true;
}

bool CQtViewerPrompts::PickSaveFile(QWidget* owner, QString& path)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is returned like a new one, without a question here; asking about
    // overwriting is left to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(QStringLiteral("*.txt"));
    dialog.selectFile(QStringLiteral("*.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return !path.isEmpty();
}

bool CQtViewerPrompts::PickFolder(QWidget* owner, const QString& title, QString& path)
{
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return !path.isEmpty();
}
