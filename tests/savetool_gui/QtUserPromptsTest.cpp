// The real prompts: the options they give QMessageBox and QFileDialog, and the answers they
// return. Each test looks at the modal dialog while it is open, then answers it.

#include "DialogTestSupport.h"
#include "QtUserPrompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {
// Runs inspect on the first modal widget of type T that opens, then lets it close.
template <class T> void WhenModalOpens(std::function<void(T*)> inspect)
{
    // A modal prompt blocks its caller in an event loop of its own, so the test cannot act on it
    // after the call. The timer is started before the prompt and fires inside that loop. Each use
    // must therefore come before the call that opens the dialog, and variables that inspect
    // captures by reference must live until it has run.
    auto* pPoll = new QTimer;
    pPoll->setInterval(10);
    // The lambda holds its own copy of inspect, which is needed because this function returns
    // before the first tick.
    QObject::connect(pPoll, &QTimer::timeout, pPoll, [pPoll, inspect] {
        // The cast gives null while no modal widget is open or the open one is of another type,
        // and polling goes on.
        if (T* pWidget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before inspect runs, so a tick that arrives while inspect handles events
            // cannot run it a second time. The timer is deleted later, not at once, because this
            // code is still running from its signal.
            pPoll->stop();
            pPoll->deleteLater();
            inspect(pWidget);
        }
    });
    pPoll->start();
}
}  // namespace

// The call names no icon, so this also pins the one that goes with the OK and Cancel buttons: a
// question mark, against the information sign of the OK-only box in the next test.
TEST(QtUserPrompts, MessageBoxWithOkCancel)
{
    CQtUserPrompts prompts;
    QWidget owner;
    owner.show();
    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* pParent = nullptr;
    WhenModalOpens<QMessageBox>([&](QMessageBox* pBox) {
        title = pBox->windowTitle();
        text = pBox->text();
        buttons = pBox->standardButtons();
        icon = pBox->icon();
        pParent = pBox->parentWidget();
        // Closes the box, which lets the blocked MessageBox call below return with its answer.
        pBox->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(prompts.MessageBox(&owner, QStringLiteral("Brindlet"), QStringLiteral("上書きしますか？"),
                                 IUserPrompts::Buttons::BUTTONS_OK_CANCEL),
              IUserPrompts::Answer::ANSWER_CANCEL);
    EXPECT_EQ(title, QStringLiteral("Brindlet"));
    EXPECT_EQ(text, QStringLiteral("上書きしますか？"));
    EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(pParent, &owner);

    // The same buttons again, this time answered with OK, so that both answers are seen to be told
    // apart.
    WhenModalOpens<QMessageBox>([](QMessageBox* pBox) { pBox->button(QMessageBox::Ok)->click(); });
    EXPECT_EQ(prompts.MessageBox(&owner, QStringLiteral("Brindlet"), QStringLiteral("x"),
                                 IUserPrompts::Buttons::BUTTONS_OK_CANCEL),
              IUserPrompts::Answer::ANSWER_OK);
}

// Runs without an owner window, and closes the box from the keyboard instead of through its
// button.
TEST(QtUserPrompts, MessageBoxWithOkOnly)
{
    CQtUserPrompts prompts;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModalOpens<QMessageBox>([&](QMessageBox* pBox) {
        buttons = pBox->standardButtons();
        icon = pBox->icon();
        QTest::keyClick(pBox, Qt::Key_Escape);  // Esc on an OK-only box is OK
    });
    EXPECT_EQ(prompts.MessageBox(nullptr, QStringLiteral("Brindlet"), QStringLiteral("完了しました"),
                                 IUserPrompts::Buttons::BUTTONS_OK),
              IUserPrompts::Answer::ANSWER_OK);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(icon, QMessageBox::Information);
}

TEST(QtUserPrompts, SaveFileDialogHasNoOverwriteQuestionNoSuffixAndTheGivenStart)
{
    QTemporaryDir dir;
    // The proposed file has to exist, or accepting it could never raise an overwrite question.
    WriteFile(dir.filePath(QStringLiteral("old.qdx")));
    CQtUserPrompts prompts;
    // The starting values differ from the expected ones, here and for the flag and the suffix, so
    // the checks fail if the lambda never ran.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool noOverwriteQuestion = false;
    QStringList filters;
    QString directory, suffix = QStringLiteral("unset"), proposed;
    // A marker that is never dereferenced. The expected parent is null, so starting from null
    // would pass even if the dialog had not been looked at.
    QObject* pParent = reinterpret_cast<QObject*>(1);  // replaced by what the dialog says
    WhenModalOpens<QFileDialog>([&](QFileDialog* pDialog) {
        mode = pDialog->acceptMode();
        noOverwriteQuestion = pDialog->testOption(QFileDialog::DontConfirmOverwrite);
        filters = pDialog->nameFilters();
        directory = pDialog->directory().absolutePath();
        suffix = pDialog->defaultSuffix();
        // value(0) gives an empty string when nothing is selected, where indexing would go out of
        // range.
        proposed = pDialog->selectedFiles().value(0);
        pParent = pDialog->parent();
        // accept is virtual, so calling it through QDialog, where it is public, still runs
        // QFileDialog's version.
        static_cast<QDialog*>(pDialog)->accept();  // QFileDialog::accept, which is protected  // take the proposed,
                                                   // existing file: no question may come
    });
    QString path;
    EXPECT_EQ(prompts.PickSaveFile(QStringLiteral("folder structure Files(*.qdx)|*.qdx||"), dir.path(),
                                   QStringLiteral("old.qdx"), path),
              IUserPrompts::PickResult::PICK_CHOSEN);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_TRUE(noOverwriteQuestion);
    // The bar-separated filter arrives as a single name filter, with the separate pattern and the
    // closing bars gone.
    EXPECT_EQ(filters, QStringList{QStringLiteral("folder structure Files(*.qdx)")});
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    // With no default suffix, Qt returns a name as typed. The browse button's own handling relies
    // on that to see whether an extension was given.
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("old.qdx")));
    EXPECT_EQ(pParent, nullptr);  // no owner window
    EXPECT_EQ(path, dir.filePath(QStringLiteral("old.qdx")));
}

TEST(QtUserPrompts, SaveFileDialogCancelled)
{
    CQtUserPrompts prompts;
    WhenModalOpens<QFileDialog>([](QFileDialog* pDialog) { pDialog->reject(); });
    // A recognisable value instead of an empty string, to show that a cancelled pick does not
    // write to the caller's path.
    QString path = QStringLiteral("unchanged");
    EXPECT_EQ(prompts.PickSaveFile(QStringLiteral("folder structure Files(*.qdx)|*.qdx||"), QString(), QString(), path),
              IUserPrompts::PickResult::PICK_CANCELLED);
    EXPECT_EQ(path, QStringLiteral("unchanged"));
}

TEST(QtUserPrompts, FolderPickerShowsFoldersOnly)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("フォルダ")));
    CQtUserPrompts prompts;
    // Set to a mode other than Directory, so the check below depends on what the dialog reported.
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    WhenModalOpens<QFileDialog>([&](QFileDialog* pDialog) {
        fileMode = pDialog->fileMode();
        dirsOnly = pDialog->testOption(QFileDialog::ShowDirsOnly);
        // The picker was opened without a start folder, so it is first moved to the temporary
        // folder and the subfolder is then selected there.
        pDialog->setDirectory(dir.path());
        pDialog->selectFile(dir.filePath(QStringLiteral("フォルダ")));
        static_cast<QDialog*>(pDialog)->accept();  // QFileDialog::accept, which is protected
    });
    QString path;
    EXPECT_EQ(prompts.PickFolder(path), IUserPrompts::PickResult::PICK_CHOSEN);
    EXPECT_EQ(fileMode, QFileDialog::Directory);
    EXPECT_TRUE(dirsOnly);
    EXPECT_EQ(path, dir.filePath(QStringLiteral("フォルダ")));

    WhenModalOpens<QFileDialog>([](QFileDialog* pDialog) { pDialog->reject(); });
    EXPECT_EQ(prompts.PickFolder(path), IUserPrompts::PickResult::PICK_CANCELLED);
}

TEST(QtUserPrompts, FolderPickerOpensAtTheStartFolderWhenItIsOne)
{
    QTemporaryDir dir;
    const QString start = dir.filePath(QStringLiteral("開始"));
    QDir().mkpath(start);
    CQtUserPrompts prompts;
    // Opens the picker at the given start, notes the folder it shows and cancels it. The folder is
    // read before reject(), while the dialog is still open.
    auto openedAt = [&prompts](const QString& startFolder) {
        QString directory;
        WhenModalOpens<QFileDialog>([&directory](QFileDialog* pDialog) {
            directory = pDialog->directory().absolutePath();
            pDialog->reject();
        });
        QString path;
        EXPECT_EQ(prompts.PickFolder(startFolder, path), IUserPrompts::PickResult::PICK_CANCELLED);
        return directory;
    };
    EXPECT_EQ(openedAt(start), start);
    // A start that is no folder is not where the picker opens.
    const QString missing = dir.filePath(QStringLiteral("ない"));
    // Checks only that the missing folder is not used; which folder the picker shows instead is
    // left open.
    EXPECT_NE(openedAt(missing), missing);
}
