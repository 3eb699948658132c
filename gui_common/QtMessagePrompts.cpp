#include "QtMessagePrompts.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>

IMessagePrompts::Answer CQtMessagePrompts::MessageBox(QWidget* owner, const QString& caption, const QString& text,
                                                      Buttons buttons, Icon icon)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case ICON_NONE: box.setIcon(QMessageBox::NoIcon); break;
    case ICON_INFORMATION: box.setIcon(QMessageBox::Information); break;
    case ICON_QUESTION: box.setIcon(QMessageBox::Question); break;
    case ICON_EXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case ICON_ERROR: box.setIcon(QMessageBox::Critical); break;
    }
    switch (buttons) {
    case BUTTONS_OK:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case BUTTONS_OK_CANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The width as a spacer row below the box's own grid: a style sheet width would stop the
    // text from wrapping.
    if (auto* pGrid = qobject_cast<QGridLayout*>(box.layout()))
        pGrid->addItem(new QSpacerItem(box.fontMetrics().averageCharWidth() * m_nCaptionChars, 0,
                                       QSizePolicy::Minimum, QSizePolicy::Expanding),
                       pGrid->rowCount(), 0, 1, pGrid->columnCount());
    return box.exec() == QMessageBox::Ok ? ANSWER_OK : ANSWER_CANCEL;
}

void CQtMessagePrompts::Beep(BeepKind) { QApplication::beep(); }
