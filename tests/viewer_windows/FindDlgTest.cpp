// The search options dialog and its profile section "Find".

#include "ViewerFixture.h"

#include "FindDlg.h"
#include "ViewerProfile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

// Drives the search options dialog through its controls and then checks three things: the result
// it leaves in its members, the messages that reached the fake prompts, and the values stored in
// the profile. Each test starts from empty settings. Where remembering is tested, a first dialog
// has to close before a second one is built, because the profile is the only link between the two.
// The refusal tests use one dialog twice, first with input it turns down and then with input it
// accepts.
class FindDlgTest : public ::testing::Test {
protected:
    // Without this, choices remembered by one test would be the starting state of the next.
    void SetUp() override { QSettings().clear(); }
    static std::vector<int> Checked(const CFindDlg& dlg)
    {
        std::vector<int> ids;
        // Relies on the type and scope ids being consecutive, with a radio button behind each. The
        // result is in ascending id order, so the expected lists name the type before the scope.
        for (int id = CFindDlg::IDC_TYPE_FILES; id <= CFindDlg::IDC_SCOPE_ALL; ++id)
            if (dlg.Radio(id)->isChecked())
                ids.push_back(id);
        return ids;
    }
    CFakePrompts m_prompts;
};

TEST_F(FindDlgTest, FirstUseShowsBothAndAllFolders)
{
    CFindDlg dlg(m_prompts);
    EXPECT_EQ(dlg.NameEdit()->text(), "");
    EXPECT_EQ(Checked(dlg), (std::vector<int>{CFindDlg::IDC_TYPE_BOTH, CFindDlg::IDC_SCOPE_ALL}));
    EXPECT_EQ(dlg.windowTitle(), "検索");
}

TEST_F(FindDlgTest, ChoicesAreRememberedAlsoAfterACancel)
{
    {
        CFindDlg dlg(m_prompts);
        dlg.NameEdit()->setText("xyz");
        dlg.Radio(CFindDlg::IDC_TYPE_FILES)->setChecked(true);
        dlg.Radio(CFindDlg::IDC_SCOPE_CURRENT_AND_BELOW)->setChecked(true);
        dlg.show();
        // Escape makes a QDialog reject itself, which is the cancel this test is about.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    CFindDlg dlg(m_prompts);
    EXPECT_EQ(dlg.NameEdit()->text(), "xyz");
    EXPECT_EQ(Checked(dlg), (std::vector<int>{CFindDlg::IDC_TYPE_FILES, CFindDlg::IDC_SCOPE_CURRENT_AND_BELOW}));
}

TEST_F(FindDlgTest, AnEmptyNameIsRefusedAndTheDialogStays)
{
    CFindDlg dlg(m_prompts);
    dlg.show();
    dlg.OnSearchButton();
    EXPECT_EQ(m_prompts.Texts(), QStringList{"検索対象が空欄です"});
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, "Quorrin");
    EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, &dlg);
    EXPECT_TRUE(dlg.isVisible());
    // The default "unset" tells a key that was never written from one holding an empty name.
    EXPECT_EQ(CViewerProfile::GetString("Find", "last target", "unset"), "unset");  // written only on closing
    dlg.NameEdit()->setText(" a ");
    dlg.OnSearchButton();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strSearchText, u" a ");  // nothing is trimmed
    EXPECT_EQ(dlg.m_nSearchType, SearchType::SEARCH_BOTH);
    EXPECT_EQ(dlg.m_nSearchScope, SearchScope::SCOPE_ALL);
}

TEST_F(FindDlgTest, AnOutOfRangeProfileValueChecksNoRadioAndStays)
{
    // 7 belongs to no type radio, while 1 is the scope "current and below", so Checked() finds one
    // id instead of two.
    CViewerProfile::WriteInt("Find", "type", 7);
    CViewerProfile::WriteInt("Find", "target", 1);
    {
        CFindDlg dlg(m_prompts);
        EXPECT_EQ(Checked(dlg), (std::vector<int>{CFindDlg::IDC_SCOPE_CURRENT_AND_BELOW}));
        dlg.NameEdit()->setText("abc");
        dlg.OnSearchButton();
        EXPECT_EQ(dlg.m_nSearchType, SearchType::SEARCH_FILES);  // none checked: file names
        EXPECT_EQ(dlg.m_nSearchScope, SearchScope::SCOPE_CURRENT_AND_BELOW);
    }
    // The search ran as SEARCH_FILES, yet the stored 7 was not replaced by that fallback. The name
    // typed in the same dialog was stored.
    EXPECT_EQ(CViewerProfile::GetInt("Find", "type", -1), 7);
    EXPECT_EQ(CViewerProfile::GetString("Find", "last target"), "abc");
}

TEST_F(FindDlgTest, MatchingOptionsAreOffAtFirstAndRemembered)
{
    const int ids[] = {CFindDlg::IDC_MATCH_IGNORE_CASE, CFindDlg::IDC_MATCH_WIDTH, CFindDlg::IDC_MATCH_KANA,
                       CFindDlg::IDC_MATCH_ROMAJI, CFindDlg::IDC_MATCH_REGEX};
    {
        CFindDlg dlg(m_prompts);
        for (const int id : ids) {
            // The boxes carry their id as object name. The check comes first because the next line
            // dereferences the box.
            ASSERT_NE(dlg.findChild<QCheckBox*>(QString::number(id)), nullptr);
            EXPECT_FALSE(dlg.MatchBox(id)->isChecked());
        }
        dlg.NameEdit()->setText("ｶﾞｲﾄﾞ");
        dlg.MatchBox(CFindDlg::IDC_MATCH_WIDTH)->setChecked(true);
        dlg.MatchBox(CFindDlg::IDC_MATCH_KANA)->setChecked(true);
        // Has to be checked before the romaji box, or there would be nothing for that one to
        // switch off.
        dlg.MatchBox(CFindDlg::IDC_MATCH_REGEX)->setChecked(true);
        dlg.MatchBox(CFindDlg::IDC_MATCH_ROMAJI)->setChecked(true);  // takes the regex box's place
        EXPECT_FALSE(dlg.MatchBox(CFindDlg::IDC_MATCH_REGEX)->isChecked());
        dlg.reject();
    }
    CFindDlg dlg(m_prompts);
    std::vector<bool> checked;
    for (const int id : ids)
        checked.push_back(dlg.MatchBox(id)->isChecked());
    // In the order of ids: ignore case, width, kana, romaji, regex.
    EXPECT_EQ(checked, (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(FindDlgTest, AnInvalidRegularExpressionIsRefusedAndTheDialogStays)
{
    CFindDlg dlg(m_prompts);
    dlg.show();
    // Both the group and the character class are left open, so this cannot compile as an
    // expression.
    dlg.NameEdit()->setText("([a-");
    dlg.MatchBox(CFindDlg::IDC_MATCH_REGEX)->setChecked(true);
    dlg.OnSearchButton();
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_TRUE(m_prompts.Texts()[0].startsWith("正規表現が正しくありません"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.m_pattern);
    dlg.NameEdit()->setText("^IMG_\\d+");
    dlg.OnSearchButton();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(dlg.m_pattern);
    // The expression covers only "IMG_0042"; the rest of the name may follow, since there is no
    // end anchor.
    EXPECT_TRUE(dlg.m_pattern->Matches(u"IMG_0042.JPG"));
    EXPECT_TRUE(dlg.m_matchOptions.m_bRegex);
}
