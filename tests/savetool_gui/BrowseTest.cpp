// The two browse buttons (IDC_BROWSE_TARGET, IDC_BROWSE_SAVETO) and the profile entries of section common.

#include "DialogTestSupport.h"
#include "FakeUserPrompts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {
// Drives the dialog's two browse buttons through their clicks, with the prompts faked and the
// profile emptied around each test. A test queues the answer a picker is to give, clicks, then
// reads the edit fields, the recorded prompt calls and the profile entries. A click runs the whole
// browse before it returns, so answers must be queued beforehand; a pick with nothing queued is
// recorded and then cancelled. Several tests use that to look at what a picker was offered without
// changing anything.
class BrowseTest : public ::testing::Test {
protected:
    // The profile is emptied before the dialog is built, so neither its construction nor a later
    // browse can see entries left by another test.
    void SetUp() override
    {
        ClearProfile();
        m_pDlg = std::make_unique<CBrindletDlg>(m_prompts);
        m_pDlg->show();
    }
    void TearDown() override { ClearProfile(); }

    // Opens the settings anew on each call. A missing entry reads as an empty string, the same as
    // one stored empty; HasProfileEntry tells the two apart.
    QString ProfileEntry(const char* name)
    {
        QSettings profile = BrindletProfile();
        return profile.value(QStringLiteral("common/") + QString::fromLatin1(name)).toString();
    }
    bool HasProfileEntry(const char* name)
    {
        QSettings profile = BrindletProfile();
        return profile.contains(QStringLiteral("common/") + QString::fromLatin1(name));
    }
    // The answer is queued before the click because the pick happens inside click(); queued later,
    // it would wait for the next browse and this one would count as cancelled.
    void ChooseResultFile(const QString& path)
    {
        m_prompts.m_saveAnswers.push_back({IUserPrompts::PickResult::PICK_CHOSEN, path});
        Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
    }

    // Declared before m_pDlg, so it is destroyed after the dialog that was built on it.
    CFakeUserPrompts m_prompts;
    std::unique_ptr<CBrindletDlg> m_pDlg;
};
}  // namespace

TEST_F(BrowseTest, TargetFolderChosenFillsField)
{
    m_prompts.m_folderAnswers.push_back({IUserPrompts::PickResult::PICK_CHOSEN, QStringLiteral("/srv/データ")});
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_TARGET)->click();
    EXPECT_EQ(m_prompts.m_nFolderPicks, 1);
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->text(), QStringLiteral("/srv/データ"));
    // The selection equals the whole text, so typing next replaces the path.
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->selectedText(), QStringLiteral("/srv/データ"));
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

// Cancelling is silent while a picker that could not open is reported; in both cases the two
// fields keep their text.
TEST_F(BrowseTest, TargetFolderCancelledOrFailedChangesNothing)
{
    Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->setText(QStringLiteral("/before"));
    Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->setText(QStringLiteral("/before.qdx"));
    m_prompts.m_folderAnswers.push_back({IUserPrompts::PickResult::PICK_CANCELLED, QString()});
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_TARGET)->click();
    EXPECT_TRUE(m_prompts.m_messages.empty());

    m_prompts.m_folderAnswers.push_back({IUserPrompts::PickResult::PICK_FAILED, QString()});
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_TARGET)->click();
    // Exactly one message after both clicks: the cancelled pick added none. ASSERT stops the test
    // here rather than let it index an empty vector below.
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(m_prompts.m_messages[0].m_strText, QStringLiteral("Failed to create dialog"));
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, QStringLiteral("Brindlet"));
    EXPECT_EQ(m_prompts.m_messages[0].m_buttons, IUserPrompts::Buttons::BUTTONS_OK);

    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->text(), QStringLiteral("/before"));
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text(), QStringLiteral("/before.qdx"));
}

TEST_F(BrowseTest, ResultFileDialogGetsFilterAndEmptyStartFirstTime)
{
    // No answer is queued, so the pick is cancelled, but its arguments are recorded all the same.
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
    ASSERT_EQ(m_prompts.m_savePicks.size(), 1u);
    // Bars separate the label from its pattern, and a double bar ends the list. The QtUserPrompts
    // tests show this form turned into a Qt name filter.
    EXPECT_EQ(m_prompts.m_savePicks[0].m_strFilter, QStringLiteral("folder structure Files(*.qdx)|*.qdx||"));
    EXPECT_TRUE(m_prompts.m_savePicks[0].m_strStartFolder.isEmpty());
    EXPECT_TRUE(m_prompts.m_savePicks[0].m_strProposedName.isEmpty());
}

// The field gets the completed path, but the profile keeps the name as it was picked:
// "/home/me/backup" is remembered as folder "/home/me" and file "backup", without ".qdx".
TEST_F(BrowseTest, NameWithoutExtensionGetsQdx)
{
    ChooseResultFile(QStringLiteral("/home/me/backup"));
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text(), QStringLiteral("/home/me/backup.qdx"));
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->selectedText(), QStringLiteral("/home/me/backup.qdx"));
    EXPECT_EQ(ProfileEntry("Path LastSavedPath"), QStringLiteral("/home/me"));
    EXPECT_EQ(ProfileEntry("Path LastSavedFile"), QStringLiteral("backup"));
    EXPECT_TRUE(m_prompts.m_messages.empty());

    // The next browse starts there.
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
    // The first pick is the one inside ChooseResultFile, so the reopened picker is at index 1.
    ASSERT_EQ(m_prompts.m_savePicks.size(), 2u);
    EXPECT_EQ(m_prompts.m_savePicks[1].m_strStartFolder, QStringLiteral("/home/me"));
    EXPECT_EQ(m_prompts.m_savePicks[1].m_strProposedName, QStringLiteral("backup"));
}

// The extension is compared case-sensitively, so "QDX" does not pass for "qdx". The choice is
// remembered before or despite the refusal, and the next picker opens on the refused name, ready
// to be corrected.
TEST_F(BrowseTest, UpperCaseExtensionIsRefusedButRemembered)
{
    // Text put there first shows that a refusal leaves the field alone instead of clearing it.
    Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->setText(QStringLiteral("/old.qdx"));
    ChooseResultFile(QStringLiteral("/home/me/backup.QDX"));
    ASSERT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("拡張子qdxのファイルを選んでください")});
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, QStringLiteral("Brindlet"));
    EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, m_pDlg.get());
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text(), QStringLiteral("/old.qdx"));
    EXPECT_EQ(ProfileEntry("Path LastSavedPath"), QStringLiteral("/home/me"));
    EXPECT_EQ(ProfileEntry("Path LastSavedFile"), QStringLiteral("backup.QDX"));

    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
    ASSERT_EQ(m_prompts.m_savePicks.size(), 2u);
    EXPECT_EQ(m_prompts.m_savePicks[1].m_strStartFolder, QStringLiteral("/home/me"));
    EXPECT_EQ(m_prompts.m_savePicks[1].m_strProposedName, QStringLiteral("backup.QDX"));
}

TEST_F(BrowseTest, OtherExtensionsAreRefused)
{
    // Only what follows the last dot counts: "txt" for the first, nothing for "backup.", and "bak"
    // for "backup.qdx.bak". A trailing dot is an empty extension, not a missing one, so ".qdx" is
    // not appended.
    for (const char* name : {"/x/list.txt", "/x/backup.", "/x/backup.qdx.bak"}) {
        // Texts() returns every message so far, so the previous round's refusal has to go before
        // this round is compared.
        m_prompts.m_messages.clear();
        ChooseResultFile(QString::fromUtf8(name));
        EXPECT_EQ(m_prompts.Texts(), QStringList{QStringLiteral("拡張子qdxのファイルを選んでください")}) << name;
        EXPECT_TRUE(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text().isEmpty()) << name;
    }
}

// The last extension is "qdx", so the earlier ".tar" does not matter and no second ".qdx" is
// added, neither in the field nor in the remembered name.
TEST_F(BrowseTest, DoubleExtensionEndingInQdxIsAccepted)
{
    ChooseResultFile(QStringLiteral("/home/me/archive.tar.qdx"));
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text(), QStringLiteral("/home/me/archive.tar.qdx"));
    EXPECT_EQ(ProfileEntry("Path LastSavedFile"), QStringLiteral("archive.tar.qdx"));
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

// The dot in the folder "me.d" must not count. Searching the whole path for the last dot would
// give the extension "d/backup" and refuse the file, where ".qdx" should be appended.
TEST_F(BrowseTest, ExtensionIsTakenFromTheLastComponentOnly)
{
    ChooseResultFile(QStringLiteral("/home/me.d/backup"));
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text(), QStringLiteral("/home/me.d/backup.qdx"));
    EXPECT_EQ(ProfileEntry("Path LastSavedPath"), QStringLiteral("/home/me.d"));
}

// Browsing only picks a name: a file already there brings up no message box and is not written to.
TEST_F(BrowseTest, ExistingFileIsAcceptedWithoutQuestion)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.qdx"));
    WriteFile(existing);
    ChooseResultFile(existing);
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text(), existing);
    EXPECT_TRUE(m_prompts.m_messages.empty());
    // "x" is what WriteFile puts in a file by default, so the content is still the original.
    EXPECT_EQ(ReadFile(existing), QByteArray("x"));
}

TEST_F(BrowseTest, CancelledResultFileChangesNothing)
{
    Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->setText(QStringLiteral("/t"));
    Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->setText(QStringLiteral("/t.qdx"));
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
    EXPECT_EQ(m_prompts.m_savePicks.size(), 1u);
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->text(), QStringLiteral("/t"));
    EXPECT_EQ(Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO)->text(), QStringLiteral("/t.qdx"));
    // Checks that the entries are absent, since ProfileEntry would return an empty string for a
    // stored empty value too.
    EXPECT_FALSE(HasProfileEntry("Path LastSavedPath"));
    EXPECT_FALSE(HasProfileEntry("Path LastSavedFile"));
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

// Pins where the entries are stored. The keys are written out in full here instead of going
// through ProfileEntry, so a change to the organization, application, section or key names fails
// this test.
TEST_F(BrowseTest, ProfileLivesUnderQuorrinBrindletSectionCommon)
{
    ChooseResultFile(QStringLiteral("/data/disk.qdx"));
    QSettings profile = BrindletProfile();
    EXPECT_EQ(profile.organizationName(), QStringLiteral("Quorrin"));
    EXPECT_EQ(profile.applicationName(), QStringLiteral("Brindlet"));
    EXPECT_TRUE(profile.childGroups().contains(QStringLiteral("common")));
    EXPECT_EQ(profile.value(QStringLiteral("common/Path LastSavedPath")).toString(), QStringLiteral("/data"));
    EXPECT_EQ(profile.value(QStringLiteral("common/Path LastSavedFile")).toString(), QStringLiteral("disk.qdx"));
    // In the temporary profile folder, not the user's own.
    EXPECT_TRUE(profile.fileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))))
        << profile.fileName().toStdString();
}

TEST_F(BrowseTest, FolderPickerOpensAtTheTypedTarget)
{
    // The target is still empty, so the first recorded start is an empty string. The cancelled
    // pick leaves the field free for the text set next.
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_TARGET)->click();
    Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->setText(QStringLiteral("/srv/データ"));
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_TARGET)->click();
    EXPECT_EQ(m_prompts.m_folderPickStarts, (QStringList{QString(), QStringLiteral("/srv/データ")}));
}

// While the result field is empty, the picker proposes the target folder's own name with
// ".qdx", in the folder remembered from the last choice.
TEST_F(BrowseTest, ResultPickerProposesTheTargetsNameWhileTheFieldIsEmpty)
{
    // Gives the profile a folder and a name, "/home/me" and "backup.qdx", so a proposal made from
    // the target can be told from the remembered one.
    ChooseResultFile(QStringLiteral("/home/me/backup.qdx"));
    QLineEdit* pSaveTo = Edit(*m_pDlg, CBrindletDlg::IDC_SAVETO);
    // A trailing slash is ignored, "/" has no name of its own and becomes "root", and
    // "/a/b/../c/." is resolved to "/a/c" before its last part is taken.
    const std::pair<const char*, const char*> cases[] = {
        {"/mnt/usb", "usb.qdx"},       {"/mnt/usb/", "usb.qdx"}, {"/", "root.qdx"},
        {"/srv/データ", "データ.qdx"}, {"/a/b/../c/.", "c.qdx"}, {"rel/dir", "dir.qdx"},
    };
    for (const auto& [target, proposed] : cases) {
        // The proposal follows the target only while this field is empty, and ChooseResultFile has
        // just filled it. The picks in the loop are cancelled, so they do not fill it again.
        pSaveTo->clear();
        Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->setText(QString::fromUtf8(target));
        // Keeps index 0 as this round's pick.
        m_prompts.m_savePicks.clear();
        Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
        ASSERT_EQ(m_prompts.m_savePicks.size(), 1u) << target;
        EXPECT_EQ(m_prompts.m_savePicks[0].m_strProposedName, QString::fromUtf8(proposed)) << target;
        EXPECT_EQ(m_prompts.m_savePicks[0].m_strStartFolder, QStringLiteral("/home/me")) << target;
    }

    // A filled result field, or no target, keeps the remembered name.
    m_prompts.m_savePicks.clear();
    // The target still holds "rel/dir" from the last case, so this pick shows that a filled result
    // field wins over the target. The proposal is the remembered name, not "kept.qdx".
    pSaveTo->setText(QStringLiteral("/elsewhere/kept.qdx"));
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
    pSaveTo->clear();
    // Now both fields are empty, which leaves no target to take a name from.
    Edit(*m_pDlg, CBrindletDlg::IDC_TARGET)->clear();
    Button(*m_pDlg, CBrindletDlg::IDC_BROWSE_SAVETO)->click();
    ASSERT_EQ(m_prompts.m_savePicks.size(), 2u);
    for (const auto& pick : m_prompts.m_savePicks) {
        EXPECT_EQ(pick.m_strProposedName, QStringLiteral("backup.qdx"));
        EXPECT_EQ(pick.m_strStartFolder, QStringLiteral("/home/me"));
    }
    EXPECT_FALSE(HasProfileEntry("Path LastSavedFile") &&
                 ProfileEntry("Path LastSavedFile") != QStringLiteral("backup.qdx"));
}
