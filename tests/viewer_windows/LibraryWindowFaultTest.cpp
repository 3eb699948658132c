// The library window against another program holding the library's write lock and a FIFO
// named *.qdx in a watched folder: the window opens at once with the list as last
// committed, says why it could not look at the files (or which file it left out) below the
// list, and shows no error.

#include "ScopedEnvironment.h"
#include "ViewerFixture.h"

#include "CatalogLibrary.h"
#include "CommandIds.h"
#include "LibraryModel.h"
#include "LibraryWindow.h"
#include "TestCatalog.h"

#include <QLabel>
#include <QPushButton>

#include <sqlite3.h>
#include <sys/stat.h>

#include <optional>

namespace {

class LibraryWindowFaultTest : public CViewerTest {
protected:
    void SetUp() override
    {
        m_home.emplace("XDG_DATA_HOME", m_dir / "data");
        ::mkdir((m_dir / "shelf").c_str(), 0755);
        StoreExampleCatalog(m_dir / "shelf/disk.qdx");
        std::u16string error;
        auto library = CCatalogLibrary::Open(m_dir / "data/quorrin", error);
        ASSERT_TRUE(library);
        ASSERT_TRUE(library->AddWatchFolder(m_dir / "shelf", error));
        CViewerTest::SetUp();
    }
    void TearDown() override
    {
        CViewerTest::TearDown();
        m_home.reset();
    }
    CLibraryWindow& Window()
    {
        if (!m_pApp->LibraryWindow()) {
            EXPECT_TRUE(Route(ID_LIBRARY));
        }
        return *m_pApp->LibraryWindow();
    }
    // The note below the list; empty while it is hidden.
    QString Note()
    {
        const QLabel* note = Window().findChild<QLabel*>(QStringLiteral("LibraryRefreshNote"));
        return note && !note->isHidden() ? note->text() : QString();
    }

    std::optional<CScopedEnvironment> m_home;  // the library lives in the test's folder
};

}  // namespace

TEST_F(LibraryWindowFaultTest, AnotherProgramsWriteLockLeavesTheListAsCommittedWithANote)
{
    StoreExampleCatalog(m_dir / "shelf/new.qdx");  // would join at a look at the files
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((m_dir / "data/quorrin/library.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Window();
    EXPECT_EQ(Window().Model().rowCount(), 1);
    EXPECT_TRUE(Note().contains(QStringLiteral("ほかのプログラムがライブラリを書き換えているため")))
        << Note().toStdString();
    EXPECT_TRUE(m_prompts.Texts().isEmpty()) << m_prompts.Texts().join('\n').toStdString();
    sqlite3_close(other);
    Window().findChild<QPushButton*>(QStringLiteral("LibraryRefresh"))->click();
    EXPECT_EQ(Window().Model().rowCount(), 2);
    EXPECT_EQ(Note(), QString());
}

TEST_F(LibraryWindowFaultTest, AFifoNamedQdxIsNamedBelowTheList)
{
    ASSERT_EQ(::mkfifo((m_dir / "shelf/pipe.qdx").c_str(), 0644), 0);
    Window();
    EXPECT_EQ(Window().Model().rowCount(), 1);
    EXPECT_TRUE(Note().contains(QStringLiteral("pipe.qdx を使えません: 通常のファイルではありません")))
        << Note().toStdString();
    EXPECT_TRUE(m_prompts.Texts().isEmpty());
}
