/*
 * Shows modal Qt file dialogs for choosing a folder or a save file and reports the choice as a
 * PickResult. The path argument is written only for PICK_CHOSEN, so callers keep their old value
 * after a cancel. PickSaveFile passes its filter through ConvertFilter, which turns a
 * "|"-separated list into Qt's name filters.
 */
#include "QtUserPrompts.h"

#include <QFileDialog>
#include <QFileInfo>

IUserPrompts::PickResult CQtUserPrompts::PickFolder(const QString& startFolder, QString& path)
{
    QFileDialog dialog(nullptr);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed folder that is not there would leave the picker nowhere useful.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir())
        dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted)
        return PickResult::PICK_CANCELLED;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return PickResult::PICK_CANCELLED;  // nothing with a file-system path
    path = chosen.front();
    return PickResult::PICK_CHOSEN;
}

IUserPrompts::PickResult CQtUserPrompts::PickSaveFile(const QString& filter, const QString& startFolder,
                                                      const QString& proposedName, QString& path)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog accepts the name of an existing file without asking about replacing it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(ConvertFilter(filter));
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return PickResult::PICK_CANCELLED;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return PickResult::PICK_CANCELLED;
    path = chosen.front();
    return PickResult::PICK_CHOSEN;
}

QStringList CQtUserPrompts::ConvertFilter(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in pairs of description and pattern. "Catalog|*.qdx||" splits into "Catalog",
    // "*.qdx" and two empty parts: the first pair gives "Catalog (*.qdx)", the second stops the
    // loop. A description without a partner is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.isEmpty())
            break;  // the "||" that ends the list
        // Qt separates the patterns in a filter by spaces, so "*.a;*.b" becomes "*.a *.b".
        const QString spaced = QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already ends with its pattern in parentheses, in either spelling, is
        // kept, or the pattern would appear twice.
        if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')) ||
            description.endsWith(QLatin1Char('(') + spaced + QLatin1Char(')')))
            result << description;
        else
            result << description + QStringLiteral(" (") + spaced + QLatin1Char(')');
    }
    return result;
}
