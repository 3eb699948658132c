// The library window in the whole viewer: the list shows the library's catalogs and edits of
// label and note persist (a refused one changes nothing), a missing file is marked, the search
// across the library shows hits with their catalog's labels (with and without the name index,
// over all or the selected catalogs), and opening a hit loads that catalog and selects the
// entry. Both models run under QAbstractItemModelTester throughout.

#include "ScopedEnvironment.h"
#include "ViewerFixture.h"

#include "CatalogLibrary.h"
#include "CommandIds.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "LibraryIndex.h"
#include "LibraryModel.h"
#include "LibrarySearchModel.h"
#include "LibrarySearchPanel.h"
#include "LibraryWindow.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

class LibraryWindowTest : public CViewerTest {
protected:
    void SetUp() override
    {
        m_home.emplace("XDG_DATA_HOME", m_dir / "data");
        // Two catalogs of the same tree: "Disk A" (by label) and "backup" (its file name).
        m_strDiskA = m_dir / "disk-a.qdx";
        m_strBackup = m_dir / "backup.qdx";
        StoreExampleCatalog(m_strDiskA);
        StoreExampleCatalog(m_strBackup);
        std::u16string error;
        auto library = OpenLibrary();
        CLibraryAddOptions options;
        options.label = u"Disk A";
        ASSERT_TRUE(library->Add(m_strDiskA, options, error)) << Q(error).toStdString();
        ASSERT_TRUE(library->Add(m_strBackup, {}, error));
        CViewerTest::SetUp();
    }
    void TearDown() override
    {
        CViewerTest::TearDown();
        m_home.reset();
    }
    std::unique_ptr<CCatalogLibrary> OpenLibrary() const
    {
        std::u16string error;
        auto library = CCatalogLibrary::Open(m_dir / "data/quorrin", error);
        EXPECT_TRUE(library) << Q(error).toStdString();
        return library;
    }
    CLibraryWindow& Window()
    {
        if (!m_pApp->LibraryWindow()) {
            EXPECT_TRUE(Route(ID_LIBRARY));
        }
        return *m_pApp->LibraryWindow();
    }
    template <class T> T* Control(const char* name)
    {
        T* control = Window().findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }
    QStringList Column(const QAbstractItemModel& model, int column) const
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, column).data().toString();
        return texts;
    }
    // Runs a search of text and waits for its hits; "label|path" per hit.
    QStringList Search(const QString& text)
    {
        Control<QLineEdit>("LibrarySearchText")->setText(text);
        Control<QPushButton>("LibrarySearch")->click();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Window().SearchPanel()->IsSearchRunning(); }, 20000));
        QTest::qWait(1);  // the queued hand-over
        const CLibrarySearchModel& model = Window().SearchPanel()->Model();
        QStringList hits;
        for (int row = 0; row < model.rowCount(); ++row)
            hits << model.index(row, CLibrarySearchModel::COL_LABEL).data().toString() + "|" +
                        model.index(row, CLibrarySearchModel::COL_PATH).data().toString();
        return hits;
    }
    // Waits for the running index update (asked for or started by the window) to end.
    bool IndexFinished()
    {
        return QTest::qWaitFor([this] { return !Window().IsIndexRunning(); }, 20000);
    }
    void SelectCatalogRow(int row) { Window().ListView()->selectRow(row); }
    QStringList SelectedFileNames() const
    {
        QStringList names;
        for (int row : Frame().ListView()->SelectedRows())
            names << Frame().ListView()->model()->index(row, 0).data().toString();
        return names;
    }
    QString CurrentFolder() const
    {
        return Doc().m_pCurrentFolder ? Q(Doc().m_pCurrentFolder->GetFullPath()) : QStringLiteral("<none>");
    }

    std::optional<CScopedEnvironment> m_home;  // the library lives in the test's folder
    std::string m_strDiskA, m_strBackup;
};

TEST_F(LibraryWindowTest, ListShowsTheCatalogsAndEditsPersist)
{
    const CLibraryModel& model = Window().Model();
    QAbstractItemModelTester tester(&Window().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(Column(model, CLibraryModel::COL_LABEL), (QStringList{"Disk A", "backup"}));
    EXPECT_EQ(Column(model, CLibraryModel::COL_FILES), (QStringList{"5", "5"}));
    EXPECT_EQ(Column(model, CLibraryModel::COL_FOLDERS), (QStringList{"3", "3"}));
    EXPECT_EQ(model.index(1, CLibraryModel::COL_PATH).data().toString(), QString::fromStdString(m_strBackup));

    // メモを編集 opens the note's editor on the selected row; Enter stores it in the library.
    SelectCatalogRow(1);
    Control<QPushButton>("LibraryEditNote")->click();
    auto* editor = Window().ListView()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("青い外付けディスク"));
    // The view gives the editor the focus on its next pass of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->hasFocus(); }, 5000));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes the editor on a queued call.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Window().ListView()->viewport()->findChild<QLineEdit*>(); }, 5000));
    EXPECT_EQ(model.index(1, CLibraryModel::COL_NOTE).data().toString(), QStringLiteral("青い外付けディスク"));
    std::u16string error;
    EXPECT_EQ(OpenLibrary()->FindByPath(m_strBackup, error)->m_strNote, u"青い外付けディスク");

    // A label another catalog has is refused with the library's message; nothing changes.
    QAbstractItemModel& editable = const_cast<CLibraryModel&>(model);
    EXPECT_FALSE(editable.setData(editable.index(1, CLibraryModel::COL_LABEL), QStringLiteral("Disk A")));
    QTest::qWait(1);
    EXPECT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(OpenLibrary()->FindByPath(m_strBackup, error)->m_strLabel, u"backup");
    EXPECT_EQ(model.index(1, CLibraryModel::COL_LABEL).data().toString(), QStringLiteral("backup"));
    // A new label puts the row where the library's order has it.
    EXPECT_TRUE(editable.setData(editable.index(1, CLibraryModel::COL_LABEL), QStringLiteral("A backup")));
    QTest::qWait(1);
    EXPECT_EQ(Column(model, CLibraryModel::COL_LABEL), (QStringList{"A backup", "Disk A"}));
    EXPECT_EQ(Column(model, CLibraryModel::COL_NOTE), (QStringList{"青い外付けディスク", ""}));
    EXPECT_EQ(OpenLibrary()->FindByPath(m_strBackup, error)->m_strLabel, u"A backup");

    // A catalog file that has gone keeps its row, marked, after 最新の状態にする.
    ::unlink(m_strBackup.c_str());
    Control<QPushButton>("LibraryRefresh")->click();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.index(0, CLibraryModel::COL_LABEL).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.index(1, CLibraryModel::COL_LABEL).data(Qt::DecorationRole).isValid());

    // 削除 takes the entry out of the library (after the question).
    SelectCatalogRow(0);
    Control<QPushButton>("LibraryRemove")->click();
    EXPECT_EQ(Column(model, CLibraryModel::COL_LABEL), QStringList{"Disk A"});
    EXPECT_FALSE(OpenLibrary()->FindByPath(m_strBackup, error));

    // 追加... takes the picked file; a file that is no catalog is refused with a message.
    const std::string third = m_dir / "third.qdx", text = m_dir / "notes.qdx";
    StoreExampleCatalog(third);
    WriteFileBytes(text, "12345");  // shorter than a catalog's header
    m_prompts.m_messages.clear();
    m_prompts.m_strOpenAnswer = QString::fromStdString(text);
    Control<QPushButton>("LibraryAdd")->click();
    EXPECT_EQ(m_prompts.m_messages.size(), 1u);
    m_prompts.m_strOpenAnswer = QString::fromStdString(third);
    Control<QPushButton>("LibraryAdd")->click();
    EXPECT_EQ(Column(model, CLibraryModel::COL_LABEL), (QStringList{"Disk A", "third"}));

    // A watched folder's catalogs come and go with it.
    ::mkdir((m_dir / "shelf").c_str(), 0755);
    StoreExampleCatalog(m_dir / "shelf/dvd-017.qdx");
    m_prompts.m_strFolderAnswer = QString::fromStdString(m_dir / "shelf");
    Window().OnAddWatchFolder();
    EXPECT_EQ(Column(model, CLibraryModel::COL_LABEL), (QStringList{"Disk A", "dvd-017", "third"}));
    Window().OnRemoveWatchFolder(m_dir / "shelf");
    EXPECT_EQ(Column(model, CLibraryModel::COL_LABEL), (QStringList{"Disk A", "third"}));
    ASSERT_EQ(m_prompts.m_messages.size(), 2u);  // the refused file, then the question before the watch ends
    EXPECT_TRUE(m_prompts.m_messages[1].m_strText.contains(QStringLiteral("の監視をやめますか？")));
}

// The window keeps the index up to date by itself: when it opens and when the list has
// changed (here by another process), only the parts that need it. A catalog that cannot be
// read is named in the status line, not in a message box, and does not start the update
// again and again.
TEST_F(LibraryWindowTest, TheIndexFollowsTheListByItself)
{
    const auto status = [this] { return Control<QLabel>("LibraryStatus")->text(); };
    const auto fresh = [this] {
        std::u16string error;
        return IsLibraryIndexFresh(m_dir / "data/quorrin", OpenLibrary()->Catalogs(error));
    };
    EXPECT_FALSE(fresh());
    EXPECT_TRUE(Window().IsIndexRunning());
    ASSERT_TRUE(IndexFinished());
    EXPECT_TRUE(status().contains(QStringLiteral("作り直したカタログ 2 個、そのままのカタログ 0 個")))
        << status().toStdString();
    EXPECT_TRUE(fresh());

    const std::string third = m_dir / "third.qdx";
    StoreExampleCatalog(third);
    std::u16string error;
    ASSERT_TRUE(OpenLibrary()->Add(third, {}, error));
    Control<QPushButton>("LibraryRefresh")->click();
    EXPECT_TRUE(Window().IsIndexRunning());
    ASSERT_TRUE(IndexFinished());
    EXPECT_TRUE(status().contains(QStringLiteral("作り直したカタログ 1 個、そのままのカタログ 2 個")))
        << status().toStdString();
    EXPECT_TRUE(fresh());

    // Its second half overwritten: the header is read, the names cannot be.
    std::string bytes = ReadFileBytes(third);
    std::fill(bytes.begin() + std::ptrdiff_t(bytes.size() / 2), bytes.end(), '\xFF');
    WriteFileBytes(third, bytes);
    Control<QPushButton>("LibraryRefresh")->click();
    EXPECT_TRUE(Window().IsIndexRunning());
    ASSERT_TRUE(IndexFinished());
    EXPECT_TRUE(status().contains(QStringLiteral("読めなかったカタログ 1 個"))) << status().toStdString();
    Control<QPushButton>("LibraryRefresh")->click();
    EXPECT_FALSE(Window().IsIndexRunning());
    EXPECT_TRUE(m_prompts.m_messages.empty()) << m_prompts.Texts().join('\n').toStdString();
}

TEST_F(LibraryWindowTest, SearchShowsHitsWithLabelsAndOpeningOneSelectsIt)
{
    QAbstractItemModelTester tester(&Window().SearchPanel()->Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList expected{"Disk A|\\Docs\\Old\\d.doc", "backup|\\Docs\\Old\\d.doc"};
    // From the catalog files (the index the window made by itself deleted), then from the
    // name index: the same hits in the same order.
    ASSERT_TRUE(IndexFinished());
    std::filesystem::remove_all(m_dir / "data/quorrin/index");
    EXPECT_EQ(Search(QStringLiteral("d.doc")), expected);
    Control<QPushButton>("LibraryUpdateIndex")->click();
    EXPECT_TRUE(Window().IsIndexRunning());
    ASSERT_TRUE(IndexFinished());
    EXPECT_TRUE(Control<QLabel>("LibraryStatus")->text().startsWith(QStringLiteral("索引を更新しました")))
        << Control<QLabel>("LibraryStatus")->text().toStdString();
    EXPECT_EQ(Search(QStringLiteral("d.doc")), expected);
    // The one-catalog search's rule: the case counts.
    EXPECT_EQ(Search(QStringLiteral("*.DOC")), (QStringList{"Disk A|\\Docs\\C.DOC", "backup|\\Docs\\C.DOC"}));

    // Only the selected catalog.
    SelectCatalogRow(1);
    Control<QCheckBox>("LibrarySelectedOnly")->setChecked(true);
    EXPECT_EQ(Search(QStringLiteral("d.doc")), QStringList{"backup|\\Docs\\Old\\d.doc"});
    Control<QCheckBox>("LibrarySelectedOnly")->setChecked(false);
    EXPECT_EQ(Search(QStringLiteral("d.doc")), expected);

    // Opening a hit loads its catalog and selects the entry in its folder.
    Window().SearchPanel()->OnOpenHit(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Doc().GetState() == CQuorrinDoc::State::ready; }, 20000));
    QTest::qWait(1);
    EXPECT_EQ(Doc().m_strLoadPath, m_strBackup);
    EXPECT_EQ(CurrentFolder(), QStringLiteral("\\Docs\\Old"));
    EXPECT_EQ(SelectedFileNames(), QStringList{"d.doc"});

    // Two hits one after the other: the second waits for the first one's load (Disk A), then
    // loads its own catalog. A hit in the loaded catalog jumps at once.
    Window().SearchPanel()->OnOpenHit(0);
    ASSERT_EQ(Doc().GetState(), CQuorrinDoc::State::loading);
    Window().SearchPanel()->OnOpenHit(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Doc().GetState() == CQuorrinDoc::State::ready && Doc().m_strLoadPath == m_strBackup; }, 20000));
    QTest::qWait(1);
    EXPECT_EQ(SelectedFileNames(), QStringList{"d.doc"});
    EXPECT_EQ(Search(QStringLiteral("a.txt")), (QStringList{"Disk A|\\a.txt", "backup|\\a.txt"}));
    Window().SearchPanel()->OnOpenHit(1);
    EXPECT_EQ(Doc().GetState(), CQuorrinDoc::State::ready);  // no load started
    EXPECT_EQ(CurrentFolder(), QString());
    EXPECT_EQ(SelectedFileNames(), QStringList{"a.txt"});
    EXPECT_TRUE(m_prompts.m_messages.empty()) << m_prompts.Texts().join('\n').toStdString();

    // A catalog file that has gone: the others' hits, and the missing one named below them.
    ::unlink(m_strBackup.c_str());
    EXPECT_EQ(Search(QStringLiteral("d.doc")), QStringList{"Disk A|\\Docs\\Old\\d.doc"});
    const QString status = Window().SearchPanel()->findChild<QLabel*>(QStringLiteral("LibrarySearchStatus"))->text();
    EXPECT_TRUE(status.contains(QStringLiteral("\n読めなかったカタログ backup: "))) << status.toStdString();
}

}  // namespace

// 再保存 runs Brindlet on the folder a catalog was saved from into the same catalog file,
// with the paths as its arguments; it is greyed for a catalog whose folder is not there.
TEST_F(LibraryWindowTest, ResaveRunsBrindletOnTheSavedFolderIntoTheSameFile)
{
    const std::string folder = m_dir / "the folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    {
        std::u16string error;
        CLibraryAddOptions options;
        options.label = u"Disk A";
        options.savedFolder = folder;
        ASSERT_TRUE(OpenLibrary()->Add(m_strDiskA, options, error)) << Q(error).toStdString();
    }
    QString program;
    QStringList arguments;
    CViewerWindowsTestOptions options;
    options.m_startProgram = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    };
    Window().SetTestOptions(options);
    Control<QPushButton>("LibraryRefresh")->click();
    auto* resave = Control<QPushButton>("LibraryResave");
    const int diskA =
        int(Column(*Window().ListView()->model(), CLibraryModel::COL_LABEL).indexOf(QStringLiteral("Disk A")));
    const int backup =
        int(Column(*Window().ListView()->model(), CLibraryModel::COL_LABEL).indexOf(QStringLiteral("backup")));
    ASSERT_GE(diskA, 0);
    ASSERT_GE(backup, 0);
    SelectCatalogRow(backup);
    EXPECT_FALSE(resave->isEnabled()) << "no saved folder known";
    SelectCatalogRow(diskA);
    ASSERT_TRUE(resave->isEnabled());
    resave->click();
    EXPECT_TRUE(program.endsWith(QStringLiteral("Brindlet"))) << program.toStdString();
    EXPECT_EQ(arguments, (QStringList{QStringLiteral("/target"), QString::fromStdString(folder),
                                      QStringLiteral("/saveto"), QString::fromStdString(m_strDiskA)}));
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    SelectCatalogRow(backup);
    SelectCatalogRow(diskA);
    EXPECT_FALSE(resave->isEnabled()) << "the folder is gone";
}
