// The search options dialog and its profile section "Find".

#include "ViewerFixture.h"

#include "FindDlg.h"
#include "ViewerProfile.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

class FindDlgTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    static std::vector<int> Checked(const CFindDlg& dlg)
    {
        std::vector<int> ids;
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
    EXPECT_EQ(CViewerProfile::GetInt("Find", "type", -1), 7);
    EXPECT_EQ(CViewerProfile::GetString("Find", "last target"), "abc");
}
