/*
 * Shows a modal QMessageBox built from the caller's button and icon choices, and reduces its
 * result to OK or Cancel.
 */
#include "QtMessagePrompts.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

// Blocks until the user closes the box. The spacer goes in after the icon and buttons are set, so
// its span is taken from the finished grid; with 40 caption characters averaging 7 pixels it asks
// for 280 pixels.
IMessagePrompts::Answer CQtMessagePrompts::MessageBox(QWidget* owner, const QString& caption, const QString& text,
                                                      Buttons buttons, Icon icon)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::ICON_NONE:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::ICON_INFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::ICON_QUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::ICON_EXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::ICON_ERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case Buttons::BUTTONS_OK:
        box.setStandardButtons(QMessageBox::Ok);
        // Escape or closing the window counts as pressing OK, so a box with this one button
        // returns ANSWER_OK however it is dismissed.
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::BUTTONS_OK_CANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The width as a spacer row below the box's own grid: a style sheet width would stop the
    // text from wrapping.
    if (auto* pGrid = qobject_cast<QGridLayout*>(box.layout()))
        pGrid->addItem(new QSpacerItem(box.fontMetrics().averageCharWidth() * m_nCaptionChars, 0, QSizePolicy::Minimum,
                                       QSizePolicy::Expanding),
                       pGrid->rowCount(), 0, 1, pGrid->columnCount());
    // exec() returns the pressed standard button; whatever is not Ok becomes ANSWER_CANCEL.
    return box.exec() == QMessageBox::Ok ? Answer::ANSWER_OK : Answer::ANSWER_CANCEL;
}

void CQtMessagePrompts::Beep(BeepKind) { QApplication::beep(); }
