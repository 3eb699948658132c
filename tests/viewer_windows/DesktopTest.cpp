// What makes the viewer at home on a desktop: each menu of the bar opens with a key of its
// own, and Qt's own texts (dialog buttons, file dialogs, the context menus of text fields)
// are Japanese when the system has Qt's Japanese translations.

#include "ViewerFixture.h"

#include "JapaneseTranslations.h"
#include "MainFrame.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <memory>
#include <set>

using DesktopTest = CViewerTest;

// The bar's titles carry their key after an ampersand: QKeySequence::mnemonic turns ファイル(&F) into
// Alt+F and gives an empty sequence for a title without one.
TEST_F(DesktopTest, EveryMenuOfTheBarHasAMnemonicOfItsOwn)
{
    QStringList titles;
    std::set<int> keys;
    for (QAction* action : Frame().menuBar()->actions()) {
        // A bar action without a submenu counts neither for the keys nor for the titles compared
        // at the end.
        if (!action->menu())
            continue;
        titles << action->text();
        const QKeySequence key = QKeySequence::mnemonic(action->text());
        ASSERT_FALSE(key.isEmpty()) << action->text().toStdString();
        // insert().second is false when the key is already in the set, so a second title with (&F)
        // fails here and is named.
        EXPECT_TRUE(keys.insert(key[0].toCombined()).second) << action->text().toStdString() << " shares its key";
    }
    EXPECT_EQ(titles, (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "検索(&S)", "ヘルプ(&H)"}));
}

namespace {
// Takes the translator out again, so the other tests see Qt's built-in texts.
struct CTranslatorGuard {
    // Owned by the guard and may be null, in which case the destructor does nothing.
    QTranslator* m_pTranslator;
    ~CTranslatorGuard()
    {
        if (m_pTranslator) {
            QCoreApplication::removeTranslator(m_pTranslator);
            delete m_pTranslator;
        }
    }
};

QStringList MenuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}
}  // namespace

TEST(JapaneseTranslations, QtsOwnTextsAreJapaneseWhenInstalled)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(dir + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translations are not installed in " << dir.toStdString()
                     << " (qt6-translations-l10n, which scripts/setup.sh installs)";
    // Held by the guard before the check below, because a failing ASSERT returns from the test at
    // once. As the first of these locals it is also destroyed last, after the widgets that use the
    // translations.
    const CTranslatorGuard guard{InstallJapaneseTranslations()};
    ASSERT_NE(guard.m_pTranslator, nullptr);

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "キャンセル");
    // Only the start is compared, since a mnemonic such as (&Y) may follow the word.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith("はい"))
        << box.button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith("いいえ"))
        << box.button(QMessageBox::No)->text().toStdString();

    QLineEdit field;
    // createStandardContextMenu leaves the menu to its caller to delete.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    const QStringList items = MenuTexts(*menu);
    // filter matches parts of a text, so a mnemonic or a shortcut after the word does no harm,
    // while a missing or doubled entry fails.
    EXPECT_TRUE(items.filter("コピー").size() == 1 && items.filter("貼り付け").size() == 1)
        << items.join(" | ").toStdString();

    QFileDialog dialog(nullptr, QString(), dir);
    // A native dialog would have no QDialogButtonBox child for findChild to return.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "キャンセル");
    // The Save button's text is checked only if the box has one under that role; a null button
    // passes.
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Save) == nullptr ||
                buttons->button(QDialogButtonBox::Save)->text().contains("保存"));
}
