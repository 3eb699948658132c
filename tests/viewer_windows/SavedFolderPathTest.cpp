// The path bar and the folder a catalog was saved from: a catalog of /srv/disk that the
// library lists with that folder takes /srv/disk/Docs/Old as \Docs\Old; a path outside it,
// or any absolute path of a catalog the library does not know, is refused with a message
// that says which forms are taken.

#include "ViewerFixture.h"

#include "CatalogLibrary.h"
#include "FolderInfo.h"
#include "FrameCommands.h"
#include "MainFrame.h"
#include "PathBar.h"
#include "QuorrinDoc.h"
#include "SavedFolderPath.h"
#include "ScopedEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
const QString FORMS = QStringLiteral(
    "指定のフォルダ/ファイルは存在しません\nパスはカタログの一番上のフォルダから「\\フォルダ\\ファイル」または"
    "「/フォルダ/ファイル」の形で指定します。");

class SavedFolderPathTest : public CViewerTest {
protected:
    void SetUp() override
    {
        m_home.emplace("XDG_DATA_HOME", m_dir / "data");  // a library of this test's own
        CViewerTest::SetUp();
    }
    void TearDown() override
    {
        CViewerTest::TearDown();
        m_home.reset();
    }
    void Jump(const QString& path)
    {
        QLineEdit* field = Frame().PathBar()->Field();
        field->setFocus();
        field->setText(path);
        QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
    }
    QString CurrentFolder() const
    {
        return Doc().m_pCurrentFolder ? QString::fromStdU16String(Doc().m_pCurrentFolder->GetFullPath())
                                      : QStringLiteral("<none>");
    }
    // The example catalog, listed in the test's library as saved from folder.
    void AddToLibrary(const std::string& catalog, const std::string& folder)
    {
        std::u16string error;
        auto library = CCatalogLibrary::Open(CCatalogLibrary::DefaultFolder(), error);
        ASSERT_TRUE(library) << QString::fromStdU16String(error).toStdString();
        CLibraryAddOptions options;
        options.savedFolder = folder;
        ASSERT_TRUE(library->Add(catalog, options, error)) << QString::fromStdU16String(error).toStdString();
    }

    std::optional<CScopedEnvironment> m_home;
};
}  // namespace

TEST_F(SavedFolderPathTest, AnAbsolutePathInsideTheSavedFolderJumpsOneOutsideIsRefused)
{
    const std::string catalog = ExampleCatalog();
    AddToLibrary(catalog, "/srv/disk");
    Load(catalog);
    const struct {
        const char* typed;
        const char* folder;  // where the jump ends; null: refused
    } cases[] = {
        {"/srv/disk/Docs/Old", "\\Docs\\Old"},
        {"/srv/disk/docs/old/", "\\Docs\\Old"},  // as the catalog's own paths: case and a last "/"
        {"/srv/disk/Docs/c.doc", "\\Docs"},
        {"/srv/disk", ""},
        {"\\Docs", "\\Docs"},  // the catalog's own form still first
        {"/srv/diskette/Docs", nullptr},
        {"/srv/other/Docs", nullptr},
        {"/srv/disk/Nothing", nullptr},
    };
    for (const auto& c : cases) {
        m_prompts.m_messages.clear();
        Jump(QString::fromUtf8(c.typed));
        if (c.folder) {
            EXPECT_TRUE(m_prompts.m_messages.empty()) << c.typed;
            EXPECT_EQ(CurrentFolder(), QString::fromUtf8(c.folder)) << c.typed;
        } else {
            EXPECT_EQ(
                m_prompts.Texts(),
                QStringList{FORMS + QStringLiteral("\n保存元のフォルダ /srv/disk の中の絶対パス (/srv/disk/フォルダ "
                                                   "など) も使えます。")})
                << c.typed;
        }
    }
}

TEST_F(SavedFolderPathTest, ACatalogTheLibraryDoesNotKnowSaysWhyAbsolutePathsAreNotTaken)
{
    Load(ExampleCatalog());
    const QString database = QString::fromStdString(CCatalogLibrary::DatabasePath(CCatalogLibrary::DefaultFolder()));
    ASSERT_FALSE(QFile::exists(database));
    Jump(QStringLiteral("/usr/share/doc"));
    EXPECT_EQ(
        m_prompts.Texts(),
        QStringList{FORMS + QStringLiteral("\n保存元のフォルダからの絶対パスは、ライブラリに保存元のフォルダが記録"
                                           "されているカタログで使えます。")});
    EXPECT_FALSE(QFile::exists(database));  // looking makes no library
}

TEST(SavedFolderPath, InsideOrNot)
{
    const struct {
        const char16_t* typed;
        const char* saved;
        const char16_t* inside;  // null: not inside
    } cases[] = {
        {u"/usr/share/doc", "/usr/share", u"\\doc"},
        {u"/usr/share/doc/", "/usr/share/", u"\\doc\\"},
        {u"/usr/share", "/usr/share", u"\\"},
        {u"/usr/shared/doc", "/usr/share", nullptr},
        {u"/usr", "/usr/share", nullptr},
        {u"usr/share/doc", "/usr/share", nullptr},
        {u"/usr/share/doc", "", nullptr},
        {u"/etc/x", "/", u"\\etc\\x"},
    };
    for (const auto& c : cases) {
        const std::optional<std::u16string> inside = PathInsideSavedFolder(c.typed, c.saved);
        if (c.inside)
            EXPECT_EQ(inside, std::optional<std::u16string>(c.inside)) << c.saved;
        else
            EXPECT_EQ(inside, std::nullopt) << c.saved;
    }
}
