#include "QtUserPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

IUserPrompts::Answer CQtUserPrompts::MessageBox(QWidget* owner, const QString& caption, const QString& text,
                                                Buttons buttons)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    // Wide enough that a title bar can show the caption beside its buttons.
    switch (buttons) {
    case BUTTONS_OK:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case BUTTONS_OK_CANCEL:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Wide enough that a title bar can show the caption beside its buttons: a spacer row
    // below the box's own grid (a style sheet width would stop the text from wrapping).
    if (auto* pGrid = qobject_cast<QGridLayout*>(box.layout()))
        pGrid->addItem(new QSpacerItem(box.fontMetrics().averageCharWidth() * 36, 0, QSizePolicy::Minimum,
                                       QSizePolicy::Expanding),
                       pGrid->rowCount(), 0, 1, pGrid->columnCount());
    return box.exec() == QMessageBox::Ok ? ANSWER_OK : ANSWER_CANCEL;
}

void CQtUserPrompts::Beep() { QApplication::beep(); }

IUserPrompts::PickResult CQtUserPrompts::PickFolder(QString& path)
{
    QFileDialog dialog(nullptr);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return PICK_CANCELLED;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return PICK_CANCELLED;  // nothing with a file-system path
    path = chosen.front();
    return PICK_CHOSEN;
}

IUserPrompts::PickResult CQtUserPrompts::PickSaveFile(const QString& filter, const QString& startFolder,
                                                      const QString& proposedName, QString& path)
{
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(ConvertFilter(filter));
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return PICK_CANCELLED;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return PICK_CANCELLED;
    path = chosen.front();
    return PICK_CHOSEN;
}

QStringList CQtUserPrompts::ConvertFilter(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString& pattern = parts[i + 1];
        if (description.isEmpty())
            break;  // the "||" that ends the list
        const QString spaced = QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')) ||
            description.endsWith(QLatin1Char('(') + spaced + QLatin1Char(')')))
            result << description;
        else
            result << description + QStringLiteral(" (") + spaced + QLatin1Char(')');
    }
    return result;
}
