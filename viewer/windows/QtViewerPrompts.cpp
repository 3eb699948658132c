#include "QtViewerPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

void CQtViewerPrompts::MessageBox(QWidget* owner, const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case ICON_NONE: box.setIcon(QMessageBox::NoIcon); break;
    case ICON_EXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case ICON_ERROR: box.setIcon(QMessageBox::Critical); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // Wide enough that the title bar shows the caption beside its buttons.
    if (auto* pGrid = qobject_cast<QGridLayout*>(box.layout()))
        pGrid->addItem(new QSpacerItem(box.fontMetrics().averageCharWidth() * 30, 0, QSizePolicy::Minimum,
                                       QSizePolicy::Expanding),
                       pGrid->rowCount(), 0, 1, pGrid->columnCount());
    box.exec();
}

void CQtViewerPrompts::Beep(BeepKind) { QApplication::beep(); }

bool CQtViewerPrompts::PickOpenFile(QWidget* owner, QString& path)
{
    QFileDialog dialog(owner, QStringLiteral("開く"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("すべてのファイル (*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return !path.isEmpty();
}

bool CQtViewerPrompts::PickSaveFile(QWidget* owner, QString& path)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(QStringLiteral("*.txt"));
    dialog.selectFile(QStringLiteral("*.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front();
    return !path.isEmpty();
}
