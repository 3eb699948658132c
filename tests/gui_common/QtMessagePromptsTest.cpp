// The real message box: the icon and buttons it is given, what Esc and OK answer, the
// owner, and the width the caption gets.

#include "QtMessagePrompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Runs inspect on the first message box that opens modally.
void WhenBoxOpens(const std::function<void(QMessageBox*)>& inspect)
{
    // The timer has no parent and outlives this call, so it deletes itself once it has found a
    // box. Each call needs a box to open afterwards, or the timer keeps polling and inspects some
    // later one.
    auto* pPoll = new QTimer;
    pPoll->setInterval(10);
    // MessageBox does not return until the box is answered, so inspect has to run from the event
    // loop that spins meanwhile. The lambda holds its own copy of inspect, since the caller's is
    // gone by then.
    QObject::connect(pPoll, &QTimer::timeout, pPoll, [pPoll, inspect] {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before inspect runs, so events handled in there cannot start it twice.
            // deleteLater, not delete, because this is the timer's own signal.
            pPoll->stop();
            pPoll->deleteLater();
            inspect(pBox);
        }
    });
    pPoll->start();
}

enum Press { PRESS_ESCAPE, PRESS_OK };

// One row: the first three fields are what goes in, the last three what the box must show and
// answer.
struct CBoxCase {
    IMessagePrompts::Buttons m_buttons;
    IMessagePrompts::Icon m_icon;
    Press m_press;
    QMessageBox::Icon m_expectedIcon;
    QMessageBox::StandardButtons m_expectedButtons;
    IMessagePrompts::Answer m_expectedAnswer;
};

using Buttons = IMessagePrompts::Buttons;
using Icon = IMessagePrompts::Icon;
using Answer = IMessagePrompts::Answer;
// Esc answers OK where OK is the only button, and Cancel as soon as there is one.
const CBoxCase BOX_CASES[] = {
    {Buttons::BUTTONS_OK, Icon::ICON_NONE, PRESS_ESCAPE, QMessageBox::NoIcon, QMessageBox::Ok, Answer::ANSWER_OK},
    {Buttons::BUTTONS_OK, Icon::ICON_INFORMATION, PRESS_ESCAPE, QMessageBox::Information, QMessageBox::Ok,
     Answer::ANSWER_OK},
    {Buttons::BUTTONS_OK, Icon::ICON_EXCLAMATION, PRESS_OK, QMessageBox::Warning, QMessageBox::Ok, Answer::ANSWER_OK},
    {Buttons::BUTTONS_OK, Icon::ICON_ERROR, PRESS_ESCAPE, QMessageBox::Critical, QMessageBox::Ok, Answer::ANSWER_OK},
    {Buttons::BUTTONS_OK_CANCEL, Icon::ICON_QUESTION, PRESS_ESCAPE, QMessageBox::Question,
     QMessageBox::Ok | QMessageBox::Cancel, Answer::ANSWER_CANCEL},
    {Buttons::BUTTONS_OK_CANCEL, Icon::ICON_QUESTION, PRESS_OK, QMessageBox::Question,
     QMessageBox::Ok | QMessageBox::Cancel, Answer::ANSWER_OK},
};
}  // namespace

TEST(QtMessagePrompts, MessageBoxShowsItsIconAndButtonsAndAnswers)
{
    CQtMessagePrompts prompts(36);
    QWidget owner;
    owner.show();
    int row = 0;
    for (const CBoxCase& c : BOX_CASES) {
        SCOPED_TRACE(row++);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* pParent = nullptr;
        // Armed before the blocking call. The values are copied out while the box is open, and the
        // references stay good because MessageBox returns within this same pass of the loop.
        WhenBoxOpens([&](QMessageBox* pBox) {
            title = pBox->windowTitle();
            text = pBox->text();
            icon = pBox->icon();
            buttons = pBox->standardButtons();
            pParent = pBox->parentWidget();
            if (c.m_press == PRESS_ESCAPE)
                QTest::keyClick(pBox, Qt::Key_Escape);
            else
                pBox->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(prompts.MessageBox(&owner, QStringLiteral("Caption"), QStringLiteral("本文"), c.m_buttons, c.m_icon),
                  c.m_expectedAnswer);
        EXPECT_EQ(title, QStringLiteral("Caption"));
        EXPECT_EQ(text, QStringLiteral("本文"));
        EXPECT_EQ(icon, c.m_expectedIcon);
        EXPECT_EQ(buttons, c.m_expectedButtons);
        EXPECT_EQ(pParent, &owner);
    }
}

TEST(QtMessagePrompts, BoxIsAtLeastTheCaptionWidthWide)
{
    for (int chars : {30, 36, 80}) {
        SCOPED_TRACE(chars);
        CQtMessagePrompts prompts(chars);
        int width = 0, wanted = 0;
        WhenBoxOpens([&](QMessageBox* pBox) {
            width = pBox->width();
            // Measured in the box's own font, so the test holds for any font: at 7 pixels a
            // character, 80 characters ask for 560.
            wanted = pBox->fontMetrics().averageCharWidth() * chars;
            pBox->button(QMessageBox::Ok)->click();
        });
        // Caption and text are one character each, so they do not make the box wide by themselves.
        prompts.MessageBox(nullptr, QStringLiteral("C"), QStringLiteral("x"), IMessagePrompts::Buttons::BUTTONS_OK,
                           IMessagePrompts::Icon::ICON_NONE);
        // At least, not equal: the buttons or the style may need more room.
        EXPECT_GE(width, wanted);
    }
}
