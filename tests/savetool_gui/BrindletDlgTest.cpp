// Dialog 102 as a window: controls, caption, the About entry, the progress dialog's shape.

#include "AboutDlg.h"
#include "DialogTestSupport.h"
#include "FakeUserPrompts.h"
#include "QtUserPrompts.h"
#include "Status.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>

// Builds the main dialog, its progress dialog and the About dialog as real Qt widgets and checks
// their texts, controls, layout and menu without starting a save. Controls are looked up by id
// through the Edit and Button helpers, and each main dialog is given fake prompts that are
// declared before it and so outlive it. The About dialog blocks its caller while open, so that
// test arms a timer first and inspects the dialog from inside its event loop. The last test needs
// no window and only converts filter strings.
TEST(BrindletDlg, CaptionComesFromTheCompiledVersion)
{
    // Called without a dialog, as it is static; the window title below must be the same text.
    EXPECT_EQ(CBrindletDlg::GetAppVersion(), QStringLiteral("Brindlet Version 1.3"));
    CFakeUserPrompts prompts;
    CBrindletDlg dlg(prompts);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Brindlet Version 1.3"));
    EXPECT_FALSE(dlg.windowIcon().isNull());
}

TEST(BrindletDlg, HasTheTemplateControlsUnderTheirIds)
{
    CFakeUserPrompts prompts;
    CBrindletDlg dlg(prompts);
    dlg.show();
    ASSERT_NE(Edit(dlg, CBrindletDlg::IDC_TARGET), nullptr);
    ASSERT_NE(Edit(dlg, CBrindletDlg::IDC_SAVETO), nullptr);
    ASSERT_NE(Button(dlg, CBrindletDlg::IDC_BROWSE_TARGET), nullptr);
    ASSERT_NE(Button(dlg, CBrindletDlg::IDC_BROWSE_SAVETO), nullptr);
    ASSERT_NE(Button(dlg, CBrindletDlg::IDC_SAVE), nullptr);
    EXPECT_EQ(Button(dlg, CBrindletDlg::IDC_BROWSE_TARGET)->text(), QStringLiteral("参照..."));
    EXPECT_EQ(Button(dlg, CBrindletDlg::IDC_BROWSE_SAVETO)->text(), QStringLiteral("参照..."));
    EXPECT_EQ(Button(dlg, CBrindletDlg::IDC_SAVE)->text(), QStringLiteral("保存"));
    QStringList labels;
    // Only direct children, because the progress dialog is a child of this one and a recursive
    // search would add its labels as well.
    for (QLabel* pLabel : dlg.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        labels << pLabel->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("保存対象")));
    EXPECT_TRUE(labels.contains(QStringLiteral("結果ファイル名")));
    // Interactive start: empty fields, the target field first in line for the focus.
    EXPECT_TRUE(Edit(dlg, CBrindletDlg::IDC_TARGET)->text().isEmpty());
    EXPECT_TRUE(Edit(dlg, CBrindletDlg::IDC_SAVETO)->text().isEmpty());
    EXPECT_EQ(dlg.nextInFocusChain(), Edit(dlg, CBrindletDlg::IDC_TARGET));

    // Laid out like the template: the browse buttons right of their edits, 保存 below.
    const QRect target = Edit(dlg, CBrindletDlg::IDC_TARGET)->geometry();
    const QRect saveTo = Edit(dlg, CBrindletDlg::IDC_SAVETO)->geometry();
    // Vertical positions grow downward, so the smaller top is the upper row.
    EXPECT_LT(target.top(), saveTo.top());
    // QRect::right() is left + width - 1: an edit at 10 with width 100 ends at 109, and a button
    // from 110 on passes without overlapping it.
    EXPECT_GT(Button(dlg, CBrindletDlg::IDC_BROWSE_TARGET)->geometry().left(), target.right());
    EXPECT_GT(Button(dlg, CBrindletDlg::IDC_BROWSE_SAVETO)->geometry().left(), saveTo.right());
    EXPECT_GT(Button(dlg, CBrindletDlg::IDC_SAVE)->geometry().top(), saveTo.bottom());

    // Resizable; the controls stay in their rows.
    const QSize before = dlg.size();
    dlg.resize(before.width() + 200, before.height() + 100);
    // The layout reacts to the resize through events, so these must run before the new geometry is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.size(), QSize(before.width() + 200, before.height() + 100));
    // target is a copy taken before the resize, so this compares the old row with the new one.
    EXPECT_EQ(Edit(dlg, CBrindletDlg::IDC_TARGET)->geometry().top(), target.top());
    // At least part of the 200 added pixels has to go to the edit field.
    EXPECT_GT(Edit(dlg, CBrindletDlg::IDC_TARGET)->width(), target.width());
}

TEST(BrindletDlg, ProgressDialogExistsHiddenWithItsFields)
{
    CFakeUserPrompts prompts;
    CBrindletDlg dlg(prompts);
    dlg.show();
    // The progress dialog exists as soon as the main dialog does, hidden until it is needed.
    CStatus* pStatus = dlg.GetStatus();
    ASSERT_NE(pStatus, nullptr);
    // Being its parent, the main dialog also deletes it.
    EXPECT_EQ(pStatus->parent(), &dlg);
    EXPECT_FALSE(pStatus->isVisible());
    EXPECT_FALSE(pStatus->isModal());
    EXPECT_EQ(pStatus->windowTitle(), QStringLiteral("Working..."));
    for (int id :
         {CStatus::IDC_FOLDERS, CStatus::IDC_FILES, CStatus::IDC_STATE, CStatus::IDC_ELAPSED, CStatus::IDC_RATE}) {
        ASSERT_NE(Edit(*pStatus, id), nullptr) << id;
        EXPECT_TRUE(Edit(*pStatus, id)->isReadOnly()) << id;
    }
    ASSERT_NE(Button(*pStatus, CStatus::IDCANCEL), nullptr);
    EXPECT_EQ(Button(*pStatus, CStatus::IDCANCEL)->text(), QStringLiteral("キャンセル"));
    QStringList labels;
    // Searches at every depth, unlike the test above, so labels nested in inner widgets are found
    // too.
    for (QLabel* pLabel : pStatus->findChildren<QLabel*>())
        labels << pLabel->text();
    // Compared as a whole list: a further label or another order of the children fails as well.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("フォルダ数"), QStringLiteral("ファイル数"), QStringLiteral("状態"),
                                   QStringLiteral("経過時間"), QStringLiteral("速度")}));
}

TEST(BrindletDlg, AboutEntryIsOnTheContextMenuAndF1)
{
    CFakeUserPrompts prompts;
    CBrindletDlg dlg(prompts);
    dlg.show();
    // The key press below needs a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // The caller owns the menu. It must live to the end of the test, since pAbout points to an
    // action used again at the bottom.
    std::unique_ptr<QMenu> pMenu(dlg.CreateContextMenu());
    ASSERT_EQ(pMenu->actions().size(), 1);
    QAction* pAbout = pMenu->actions().front();
    EXPECT_EQ(pAbout->text(), QStringLiteral("Brindletについて(&A)..."));
    // The action carries its command id as decimal text in the object name.
    EXPECT_EQ(pAbout->objectName(), QString::number(CBrindletDlg::IDM_ABOUTBOX));
    EXPECT_EQ(pAbout->shortcut(), QKeySequence(Qt::Key_F1));

    // F1 opens the About dialog modally; look at it, then close it.
    QString title, text;
    bool sawOkButton = false;
    int opened = 0;
    auto inspect = [&] {
        auto* pAboutDlg = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        // If another modal window or none is up, nothing is counted, and the check of opened
        // reports it.
        if (!pAboutDlg)
            return;
        ++opened;
        title = pAboutDlg->windowTitle();
        if (QLabel* pLabel = pAboutDlg->findChild<QLabel*>(QStringLiteral("version")))
            text = pLabel->text();
        QPushButton* pOk = Button(*pAboutDlg, CAboutDlg::IDOK);
        sawOkButton = pOk && pOk->isDefault() && pOk->text() == QStringLiteral("OK");
        // Clicked last, after all values are copied: it closes the dialog, which lets the blocked
        // call that opened it return.
        if (pOk)
            pOk->click();
    };
    // Must be armed before the key press, which does not return until the About dialog closes; the
    // timer then fires within that dialog's own event loop.
    QTimer::singleShot(50, inspect);
    dlg.activateWindow();
    QTest::keyClick(&dlg, Qt::Key_F1);
    // Exactly one dialog was seen; without this, empty texts below would not tell whether it
    // failed to open or was wrong.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(title, QStringLiteral("Brindlet について"));
    EXPECT_EQ(text, QStringLiteral("Brindlet、バージョン 1.3"));
    EXPECT_TRUE(sawOkButton);

    // The menu entry does the same.
    QTimer::singleShot(50, inspect);
    // Blocks in the same way until the timer armed just before has clicked OK.
    pAbout->trigger();
    // The counter runs on from the first opening, so 2 means one more dialog.
    EXPECT_EQ(opened, 2);
}

TEST(QtUserPrompts, ConvertsTheWindowsStyleFilter)
{
    // The input is pairs of description and pattern split by "|" and ended by "||". This
    // description already shows its pattern in brackets, so it is used as it is and the pattern is
    // not added again.
    EXPECT_EQ(CQtUserPrompts::ConvertFilter(QStringLiteral("folder structure Files(*.qdx)|*.qdx||")),
              QStringList{QStringLiteral("folder structure Files(*.qdx)")});
    // A description without its pattern gets it appended in brackets, with the semicolons turned
    // into the spaces that Qt expects: "*.txt;*.csv" becomes "(*.txt *.csv)". Each pair yields one
    // entry, in the order given.
    EXPECT_EQ(CQtUserPrompts::ConvertFilter(QStringLiteral("Text|*.txt;*.csv|All|*.*||")),
              (QStringList{QStringLiteral("Text (*.txt *.csv)"), QStringLiteral("All (*.*)")}));
}
