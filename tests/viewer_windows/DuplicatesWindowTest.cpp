// The duplicates window and the copies window over small stored catalogs of a library: the
// groups and their kinds as the rules and options make them, the sorts, a double click that
// opens the member in the main window, a catalog that cannot be read named while the others'
// groups show, a cancelled search that leaves the window usable, the export's lines; the
// copies of the open catalog's folder with the files that have none marked, asked from the
// folder tree's menu. Both models run under QAbstractItemModelTester.

#include "ScopedEnvironment.h"
#include "ViewerFixture.h"

#include "CatalogExtras.h"
#include "CatalogLibrary.h"
#include "CommandIds.h"
#include "CopiesModel.h"
#include "CopiesWindow.h"
#include "DuplicateScope.h"
#include "DuplicatesModel.h"
#include "DuplicatesWindow.h"
#include "FileListText.h"
#include "FileListView.h"
#include "LeftView.h"
#include "LibraryHost.h"
#include "LibraryWindow.h"
#include "MainFrame.h"
#include "MainMenu.h"
#include "MenuBuilder.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <optional>

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

constexpr uint64_t T = 133000000000000000ull;  // one write time for the copies
constexpr uint64_t T2 = T + 600000000ull;      // a minute later

CContentHashes::Hash HashOf(uint8_t seed)
{
    CContentHashes::Hash hash{};
    hash.fill(seed);
    return hash;
}

// Writes a tree whose files all lie in its top folder, each hashed by its seed (in the
// order added: the catalog's order of file records).
void StoreHashed(CTestCatalog& tree, const std::string& path, const std::vector<uint8_t>& seeds)
{
    CFolderInfo& root = tree.Root();
    root.m_findData.nFileSizeHigh = uint32_t(uint64_t(root.m_totalSize) >> 32);
    root.m_findData.nFileSizeLow = uint32_t(uint64_t(root.m_totalSize));
    CCatalogExtras extras;
    CContentHashes hashes;
    for (const uint8_t seed : seeds) {
        hashes.m_states.push_back(HashState::hashed);
        hashes.m_hashes.push_back(HashOf(seed));
    }
    extras.m_hashes = hashes;
    CAtomicFile file(path);
    CArchive ar(file.Descriptor(), CArchive::store, path, 4096);
    StoreCatalog(ar, {0, int64_t(seeds.size())}, root, &extras);
    ar.Flush();
    file.Commit();
}

class CFakeLibraryHost : public ILibraryHost {
public:
    void OpenLibraryHit(const std::string& catalogPath, const std::u16string& hitPath) override
    {
        m_opened.emplace_back(catalogPath, hitPath);
    }
    std::vector<std::pair<std::string, std::u16string>> m_opened;
};

class DuplicatesWindowTest : public CViewerTest {
protected:
    void SetUp() override
    {
        m_home.emplace("XDG_DATA_HOME", m_dir / "data");
        // Disk A, hashed: a.jpg and a2.jpg the same content; x.txt, big.bin and t.doc as on
        // Disk B by name and size (t.doc a minute apart); solo.dat nowhere else.
        {
            CTestCatalog a;
            a.AddFile(a.Root(), u"a.jpg", 1000, T);
            a.AddFile(a.Root(), u"a2.jpg", 1000, T2);
            a.AddFile(a.Root(), u"x.txt", 300, T);
            a.AddFile(a.Root(), u"big.bin", 4000, T);
            a.AddFile(a.Root(), u"t.doc", 2500, T);
            a.AddFile(a.Root(), u"solo.dat", 777, T);
            StoreHashed(a, m_strA, {1, 1, 3, 4, 5, 6});
        }
        // Disk B, without hashes.
        {
            CTestCatalog b;
            CFolderInfo& old = b.AddFolder(b.Root(), u"Old");
            b.AddFile(old, u"x.txt", 300, T);
            b.AddFile(old, u"big.bin", 4000, T);
            b.AddFile(old, u"t.doc", 2500, T2);
            b.AddFile(old, u"e.txt", 0, T);
            CFolderInfo& old2 = b.AddFolder(b.Root(), u"Old2");
            b.AddFile(old2, u"x.txt", 300, T);
            b.AddFile(old2, u"e.txt", 0, T);
            b.Store(m_strB);
        }
        AddToLibrary(m_strA, u"Disk A");
        AddToLibrary(m_strB, u"Disk B");
        CViewerTest::SetUp();
    }
    void TearDown() override
    {
        m_pWindow.reset();
        CViewerTest::TearDown();
        m_home.reset();
    }
    void AddToLibrary(const std::string& path, const std::u16string& label)
    {
        std::u16string error;
        auto library = CCatalogLibrary::Open(m_strLibrary, error);
        ASSERT_TRUE(library) << Q(error).toStdString();
        CLibraryAddOptions options;
        options.label = label;
        ASSERT_TRUE(library->Add(path, options, error)) << Q(error).toStdString();
    }
    // The window on its own, with the fake host; the open catalog is Disk A.
    CDuplicatesWindow& Window()
    {
        if (!m_pWindow) {
            CDuplicatesWindow::CSources sources;
            sources.m_strLibraryFolder = m_strLibrary;
            sources.m_selected = [this] { return m_selected; };
            sources.m_openCatalog = [this] { return m_strA; };
            m_pWindow = std::make_unique<CDuplicatesWindow>(m_host, m_prompts, std::move(sources));
            m_tester.emplace(&m_pWindow->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            m_pWindow->show();
        }
        return *m_pWindow;
    }
    template <class T> T* Control(QWidget& window, const char* name)
    {
        T* control = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control;
    }
    // Runs a search with the options shown and waits for what it found.
    bool Search()
    {
        QSignalSpy finished(&Window(), &CDuplicatesWindow::SearchFinished);
        if (!Window().StartSearch())
            return false;
        return finished.wait(20000) || finished.count() == 1;
    }
    // "kind name members" for each group, in the rows' order.
    QStringList Groups()
    {
        const CDuplicatesModel& model = Window().Model();
        QStringList groups;
        for (int row = 0; row < model.rowCount(); ++row)
            groups << model.index(row, CDuplicatesModel::COL_KIND).data().toString() + " " +
                          model.index(row, CDuplicatesModel::COL_PATH).data().toString() + " " +
                          model.index(row, CDuplicatesModel::COL_COUNT).data().toString();
        return groups;
    }
    // "label|path" of each member of the group on row.
    QStringList Members(int row)
    {
        const CDuplicatesModel& model = Window().Model();
        const QModelIndex group = model.index(row, 0);
        QStringList members;
        for (int i = 0; i < model.rowCount(group); ++i)
            members << model.index(i, CDuplicatesModel::COL_LABEL, group).data().toString() + "|" +
                           model.index(i, CDuplicatesModel::COL_PATH, group).data().toString();
        return members;
    }

    std::optional<CScopedEnvironment> m_home;
    const std::string m_strLibrary = m_dir / "data/quorrin";
    const std::string m_strA = m_dir / "disk-a.qdx";
    const std::string m_strB = m_dir / "disk-b.qdx";
    std::vector<CLibraryCatalog> m_selected;
    CFakeLibraryHost m_host;
    std::unique_ptr<CDuplicatesWindow> m_pWindow;
    std::optional<QAbstractItemModelTester> m_tester;
};

TEST_F(DuplicatesWindowTest, GroupsKindsAndMembersOverTheLibrary)
{
    ASSERT_TRUE(Search());
    // The hashed pair is certain; a hashed file stands for what Disk B's files of its name,
    // size and time probably hold; t.doc's times differ, solo.dat is alone.
    EXPECT_EQ(Groups(), (QStringList{"推定 big.bin 2", "確実 a.jpg 2", "推定 x.txt 3"}));
    EXPECT_EQ(Members(0), (QStringList{"Disk A|\\big.bin", "Disk B|\\Old\\big.bin"}));
    EXPECT_EQ(Members(1), (QStringList{"Disk A|\\a.jpg", "Disk A|\\a2.jpg"}));
    EXPECT_EQ(Members(2), (QStringList{"Disk A|\\x.txt", "Disk B|\\Old\\x.txt", "Disk B|\\Old2\\x.txt"}));
    const CDuplicatesModel& model = Window().Model();
    EXPECT_EQ(model.index(2, CDuplicatesModel::COL_FREE).data().toString(), "600");  // two unhashed copies
    EXPECT_EQ(model.index(2, CDuplicatesModel::COL_CATALOGS).data().toString(), "2");
    EXPECT_EQ(model.index(1, CDuplicatesModel::COL_DATE, model.index(1, 0)).data().toString(),
              Q(FormatFileDate(FILETIME::FromValue(T2))));
    EXPECT_EQ(Window().SummaryText(), QStringLiteral("重複 3 組 7 ファイル、解放できる容量 5,600 バイト"));
    EXPECT_TRUE(Window().ProblemText().isEmpty());
}

TEST_F(DuplicatesWindowTest, OptionsMakeTheirGroups)
{
    const struct {
        const char* name;
        int rules;  // 通常, 内容のみ, 名前とサイズ, サイズのみ
        QString minSize;
        bool anyTime, across;
        QStringList groups;
    } cases[] = {
        {"usual, any time", 0, "", true, false, {"推定 big.bin 2", "推定 t.doc 2", "確実 a.jpg 2", "推定 x.txt 3"}},
        {"only across catalogs", 0, "", false, true, {"推定 big.bin 2", "推定 x.txt 3"}},
        {"content only", 1, "", false, false, {"確実 a.jpg 2"}},
        {"name and size", 2, "", false, false, {"推定 big.bin 2", "推定 x.txt 3"}},
        {"size only", 3, "", false, false, {"候補 big.bin 2", "候補 t.doc 2", "候補 a.jpg 2", "候補 x.txt 3"}},
        {"empty files with 0",
         0,
         "0",
         false,
         false,
         {"推定 big.bin 2", "確実 a.jpg 2", "推定 x.txt 3", "推定 e.txt 2"}},
        {"1k is 1,024 bytes", 0, "1k", false, false, {"推定 big.bin 2"}},
        {"1kB is 1,000 bytes", 0, "1 kB", false, false, {"推定 big.bin 2", "確実 a.jpg 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control<QComboBox>(Window(), "DuplicatesRules")->setCurrentIndex(c.rules);
        Control<QLineEdit>(Window(), "DuplicatesMinSize")->setText(c.minSize);
        Control<QCheckBox>(Window(), "DuplicatesAnyTime")->setChecked(c.anyTime);
        Control<QCheckBox>(Window(), "DuplicatesAcross")->setChecked(c.across);
        ASSERT_TRUE(Search());
        EXPECT_EQ(Groups(), c.groups);
    }
    // A size the find dialog would not take, or a sign, is refused with a message.
    for (const char* refused : {"10X", "+5", "-1k"}) {
        m_prompts.m_messages.clear();
        Control<QLineEdit>(Window(), "DuplicatesMinSize")->setText(refused);
        EXPECT_FALSE(Window().StartSearch()) << refused;
        ASSERT_EQ(m_prompts.m_messages.size(), 1u) << refused;
        EXPECT_TRUE(m_prompts.m_messages[0].m_strText.contains(refused)) << refused;
    }
}

TEST_F(DuplicatesWindowTest, SortsBySizeAndCountAndBack)
{
    ASSERT_TRUE(Search());
    QTreeView* view = Window().ListView();
    view->expandAll();
    view->setCurrentIndex(Window().Model().index(0, 0, Window().Model().index(2, 0)));  // \x.txt's first member
    view->sortByColumn(CDuplicatesModel::COL_SIZE, Qt::AscendingOrder);
    EXPECT_EQ(Groups(), (QStringList{"推定 x.txt 3", "確実 a.jpg 2", "推定 big.bin 2"}));
    // The current member followed its group.
    EXPECT_EQ(view->currentIndex().parent().row(), 0);
    EXPECT_EQ(view->currentIndex().data().toString(), "");
    EXPECT_EQ(Window()
                  .Model()
                  .index(view->currentIndex().row(), CDuplicatesModel::COL_PATH, view->currentIndex().parent())
                  .data()
                  .toString(),
              "\\x.txt");
    // Ties keep the order of the bytes to free.
    view->sortByColumn(CDuplicatesModel::COL_COUNT, Qt::DescendingOrder);
    EXPECT_EQ(Groups(), (QStringList{"推定 x.txt 3", "推定 big.bin 2", "確実 a.jpg 2"}));
    view->sortByColumn(CDuplicatesModel::COL_PATH, Qt::DescendingOrder);
    EXPECT_EQ(Groups(), (QStringList{"推定 x.txt 3", "推定 big.bin 2", "確実 a.jpg 2"}));
    view->sortByColumn(CDuplicatesModel::COL_FREE, Qt::DescendingOrder);
    EXPECT_EQ(Groups(), (QStringList{"推定 big.bin 2", "確実 a.jpg 2", "推定 x.txt 3"}));
    // The export numbers the groups in the order shown.
    view->sortByColumn(CDuplicatesModel::COL_SIZE, Qt::AscendingOrder);
    QStringList lines;
    Window().Model().ForEachExportLine([&](const std::u16string& line) { lines << Q(line); });
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "1\t推定\t300\tDisk A\t\\x.txt\t" + Q(FormatFileDate(FILETIME::FromValue(T))));
    EXPECT_EQ(lines[6], "3\t推定\t4000\tDisk B\t\\Old\\big.bin\t" + Q(FormatFileDate(FILETIME::FromValue(T))));
}

TEST_F(DuplicatesWindowTest, DoubleClickOpensTheMemberInTheMainWindow)
{
    ASSERT_TRUE(Search());
    const CDuplicatesModel& model = Window().Model();
    // A group row opens nothing; a member its catalog at its path.
    Window().OpenMember(model.index(0, CDuplicatesModel::COL_PATH));
    EXPECT_TRUE(m_host.m_opened.empty());
    Window().ListView()->expandAll();
    const QModelIndex member = model.index(2, CDuplicatesModel::COL_PATH, model.index(2, 0));
    Window().ListView()->scrollTo(member);
    QApplication::processEvents();
    const QRect place = Window().ListView()->visualRect(member);
    // A real double click starts with a click on the same cell.
    QTest::mouseClick(Window().ListView()->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(Window().ListView()->viewport(), Qt::LeftButton, {}, place.center());
    ASSERT_EQ(m_host.m_opened.size(), 1u);
    EXPECT_EQ(m_host.m_opened[0].first, m_strB);
    EXPECT_EQ(Q(m_host.m_opened[0].second), "\\Old2\\x.txt");
}

TEST_F(DuplicatesWindowTest, AMissingCatalogIsNamedAndTheOthersShown)
{
    const std::string c = m_dir / "disk-c.qdx";
    StoreExampleCatalog(c);
    AddToLibrary(c, u"Disk C");
    std::filesystem::remove(c);
    ASSERT_TRUE(Search());
    EXPECT_EQ(Groups(), (QStringList{"推定 big.bin 2", "確実 a.jpg 2", "推定 x.txt 3"}));
    EXPECT_TRUE(Window().ProblemText().contains("Disk C: ")) << Window().ProblemText().toStdString();
    EXPECT_TRUE(Control<QLabel>(Window(), "DuplicatesProblems")->isVisible());
    EXPECT_FALSE(Window().ProblemText().contains("Disk A"));
}

TEST_F(DuplicatesWindowTest, ScopesAskTheirCatalogs)
{
    // The open catalog alone: its own certain pair.
    Window().SetScope(CDuplicatesWindow::Scope::open);
    ASSERT_TRUE(Search());
    EXPECT_EQ(Groups(), (QStringList{"確実 a.jpg 2"}));
    EXPECT_EQ(Members(0), (QStringList{"Disk A|\\a.jpg", "Disk A|\\a2.jpg"}));  // by its label in the library
    // Selected: none is a message, Disk B alone its own x.txt and e.txt pairs.
    Window().SetScope(CDuplicatesWindow::Scope::selected);
    m_prompts.m_messages.clear();
    EXPECT_FALSE(Window().StartSearch());
    EXPECT_EQ(m_prompts.m_messages.size(), 1u);
    std::u16string error;
    auto library = CCatalogLibrary::Open(m_strLibrary, error);
    ASSERT_TRUE(library);
    m_selected = {*library->FindByLabel(u"Disk B", error)};
    ASSERT_TRUE(Search());
    EXPECT_EQ(Groups(), (QStringList{"推定 x.txt 2"}));
}

TEST_F(DuplicatesWindowTest, CancelLeavesTheWindowUsable)
{
    QSignalSpy finished(&Window(), &CDuplicatesWindow::SearchFinished);
    ASSERT_TRUE(Window().StartSearch());
    EXPECT_TRUE(Window().IsSearchRunning());
    EXPECT_FALSE(Control<QPushButton>(Window(), "DuplicatesSearch")->isEnabled());
    Window().CancelSearch();
    EXPECT_FALSE(Control<QPushButton>(Window(), "DuplicatesCancel")->isEnabled());
    ASSERT_TRUE(finished.wait(20000) || finished.count() == 1);
    EXPECT_FALSE(Window().IsSearchRunning());
    // Cancelled in time, nothing incomplete is shown; either way the next search runs whole.
    if (Control<QLabel>(Window(), "DuplicatesStatus")->text() == QStringLiteral("検索を中止しました")) {
        EXPECT_EQ(Window().Model().rowCount(), 0);
    }
    EXPECT_TRUE(Control<QPushButton>(Window(), "DuplicatesSearch")->isEnabled());
    ASSERT_TRUE(Search());
    EXPECT_EQ(Groups(), (QStringList{"推定 big.bin 2", "確実 a.jpg 2", "推定 x.txt 3"}));
    // Closing while a search runs stops it and waits.
    ASSERT_TRUE(Window().StartSearch());
    Window().close();
    EXPECT_FALSE(Window().IsSearchRunning());
}

TEST_F(DuplicatesWindowTest, ExportWritesOneLinePerMember)
{
    ASSERT_TRUE(Search());
    const std::string out = m_dir / "dupes.txt";
    m_prompts.m_strSaveAnswer = QString::fromStdString(out);
    Window().ExportList(ExportEncoding::utf16le);
    ASSERT_EQ(m_prompts.Texts(), QStringList{"エクスポートしました"});
    const std::string bytes = ReadFileBytes(out);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), qsizetype((bytes.size() - 2) / 2));
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 8);  // seven members and the empty rest after the last line end
    EXPECT_EQ(lines[1], "1\t推定\t4000\tDisk B\t\\Old\\big.bin\t" + Q(FormatFileDate(FILETIME::FromValue(T))));
    EXPECT_EQ(lines[2], "2\t確実\t1000\tDisk A\t\\a.jpg\t" + Q(FormatFileDate(FILETIME::FromValue(T))));
    // Never onto a catalog it read.
    m_prompts.m_messages.clear();
    m_prompts.m_strSaveAnswer = QString::fromStdString(m_strB);
    Window().ExportList(ExportEncoding::ansi);
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_TRUE(m_prompts.m_messages[0].m_strText.startsWith("出力先が読み込むカタログと同じファイルです"));
}

// The copies window, asked from the folder tree's menu of the open Disk A.
TEST_F(DuplicatesWindowTest, CopiesMarkTheFilesWithoutACopy)
{
    EXPECT_FALSE(Enabled(ID_FIND_COPIES));  // no catalog open
    Load(m_strA);
    ASSERT_TRUE(Enabled(ID_FIND_COPIES));
    ASSERT_TRUE(Route(ID_FIND_COPIES));
    CCopiesWindow* window = m_pApp->CopiesWindow();
    ASSERT_TRUE(window);
    QAbstractItemModelTester tester(&window->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy finished(window, &CCopiesWindow::SearchFinished);
    ASSERT_TRUE(window->IsSearchRunning() ? finished.wait(20000) : true);
    const CCopiesModel& model = window->Model();
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, CCopiesModel::COL_MARK).data().toString() + "|" +
                    model.index(row, CCopiesModel::COL_PATH).data().toString() + "|" +
                    model.index(row, CCopiesModel::COL_COPIES).data().toString() + "|" +
                    model.index(row, CCopiesModel::COL_HOLDERS).data().toString();
    // a.jpg's twin is on the same disk: it is lost with it all the same.
    EXPECT_EQ(rows, (QStringList{"コピーなし|\\a.jpg|0|", "コピーなし|\\a2.jpg|0|", "|\\x.txt|1|Disk B (推定)",
                                 "|\\big.bin|1|Disk B (推定)", "コピーなし|\\t.doc|0|", "コピーなし|\\solo.dat|0|"}));
    EXPECT_TRUE(model.index(0, CCopiesModel::COL_MARK).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.index(2, CCopiesModel::COL_MARK).data(Qt::DecorationRole).isValid());
    EXPECT_NE(model.index(0, CCopiesModel::COL_PATH).data(Qt::ForegroundRole),
              model.index(2, CCopiesModel::COL_PATH).data(Qt::ForegroundRole));
    EXPECT_EQ(window->SummaryText(), QStringLiteral("6 ファイル、9.35 KB、そのうち 44 % が Disk B にもあります\n"
                                                    "どこかにコピーのある容量 44 %、コピーのないファイル 4 個"));
    // The export: mark, path, size, time, copies, their catalogs.
    const QString date = Q(FormatFileDate(FILETIME::FromValue(T)));
    QStringList lines;
    model.ForEachExportLine([&](const std::u16string& line) { lines << Q(line); });
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[2], "\t\\x.txt\t300\t" + date + "\t1\tDisk B (推定)");
    EXPECT_EQ(lines[5], "コピーなし\t\\solo.dat\t777\t" + date + "\t0\t");
    // コピーのないファイルだけ, in the list and its export.
    window->findChild<QCheckBox*>("CopiesOnlyUncopied")->setChecked(true);
    ASSERT_EQ(model.rowCount(), 4);
    lines.clear();
    model.ForEachExportLine([&](const std::u16string& line) { lines << Q(line); });
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(model.index(3, CCopiesModel::COL_PATH).data().toString(), "\\solo.dat");
    // A double click shows the file in the main window.
    m_pApp->Doc().JumpToPath(u"\\");
    window->OpenFile(model.index(3, CCopiesModel::COL_PATH));
    ASSERT_TRUE(WaitIdle());
    const std::vector<int> selected = Frame().ListView()->SelectedRows();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(Frame().ListView()->model()->index(selected[0], 0).data().toString(), "solo.dat");
}

// A folder of the open catalog, from the folder tree's menu: its files alone.
TEST_F(DuplicatesWindowTest, CopiesOfTheFolderSelectedInTheTree)
{
    Load(m_strB);
    SelectFolder({"Old"});
    const std::unique_ptr<QMenu> menu = Frame().LeftView()->CreateContextMenu();
    QAction* action = MenuBuilder::FindCommand(menu.get(), ID_FIND_COPIES);
    ASSERT_TRUE(action);
    Frame().UpdatePopupMenu(*menu, Frame().LeftView());
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    CCopiesWindow* window = m_pApp->CopiesWindow();
    ASSERT_TRUE(window);
    QSignalSpy finished(window, &CCopiesWindow::SearchFinished);
    ASSERT_TRUE(window->IsSearchRunning() ? finished.wait(20000) : true);
    const CCopiesModel& model = window->Model();
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, CCopiesModel::COL_PATH).data().toString() + "|" +
                    model.index(row, CCopiesModel::COL_HOLDERS).data().toString();
    // e.txt is empty, and so left out; t.doc's time is not Disk A's.
    EXPECT_EQ(rows, (QStringList{"\\Old\\x.txt|Disk A (推定)", "\\Old\\big.bin|Disk A (推定)", "\\Old\\t.doc|"}));
    EXPECT_EQ(window->SummaryText(), QStringLiteral("3 ファイル、6.64 KB、そのうち 63 % が Disk A にもあります\n"
                                                    "どこかにコピーのある容量 63 %、コピーのないファイル 1 個"));
    EXPECT_TRUE(window->windowTitle().contains("Disk B \\Old")) << window->windowTitle().toStdString();
}

// The open catalog is the subject by its file: a link to Disk A is Disk A (never a copy of
// itself), a copy of its file outside the library is another disk holding the same files.
TEST_F(DuplicatesWindowTest, CopiesOfACatalogByItsFile)
{
    const std::string link = m_dir / "link.qdx";
    const std::string copy = m_dir / "a-copy.qdx";
    std::filesystem::create_symlink(m_strA, link);
    std::filesystem::copy_file(m_strA, copy);
    const struct {
        std::string open;
        QString title;
        QString holders;  // of \a.jpg
    } cases[] = {
        {link, "Disk A \\", ""},
        {copy, "a-copy \\", "Disk A (確実)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        Load(c.open);
        ASSERT_TRUE(Route(ID_FIND_COPIES));
        CCopiesWindow* window = m_pApp->CopiesWindow();
        QSignalSpy finished(window, &CCopiesWindow::SearchFinished);
        ASSERT_TRUE(window->IsSearchRunning() ? finished.wait(20000) : true);
        EXPECT_TRUE(window->windowTitle().endsWith(c.title)) << window->windowTitle().toStdString();
        ASSERT_GT(window->Model().rowCount(), 0);
        EXPECT_EQ(window->Model().index(0, CCopiesModel::COL_PATH).data().toString(), "\\a.jpg");
        EXPECT_EQ(window->Model().index(0, CCopiesModel::COL_HOLDERS).data().toString(), c.holders);
    }
    // A disk whose files are nowhere else says so in one line.
    Load(ExampleCatalog());
    ASSERT_TRUE(Route(ID_FIND_COPIES));
    CCopiesWindow* window = m_pApp->CopiesWindow();
    QSignalSpy finished(window, &CCopiesWindow::SearchFinished);
    ASSERT_TRUE(window->IsSearchRunning() ? finished.wait(20000) : true);
    EXPECT_EQ(window->SummaryText(), QStringLiteral("5 ファイル、5.87 KB、ほかのカタログにコピーはありません"));
    EXPECT_EQ(window->Model().rowCount(), 5);
}

TEST_F(DuplicatesWindowTest, OptionsAreRemembered)
{
    Control<QComboBox>(Window(), "DuplicatesRules")->setCurrentIndex(2);
    Control<QLineEdit>(Window(), "DuplicatesMinSize")->setText("10k");
    Control<QCheckBox>(Window(), "DuplicatesAnyTime")->setChecked(true);
    Window().SetScope(CDuplicatesWindow::Scope::open);
    Window().resize(700, 450);
    Window().close();
    m_tester.reset();
    m_pWindow.reset();
    EXPECT_EQ(Control<QComboBox>(Window(), "DuplicatesRules")->currentIndex(), 2);
    EXPECT_EQ(Control<QLineEdit>(Window(), "DuplicatesMinSize")->text(), "10k");
    EXPECT_TRUE(Control<QCheckBox>(Window(), "DuplicatesAnyTime")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(Window(), "DuplicatesAcross")->isChecked());
    EXPECT_EQ(Window().CurrentScope(), CDuplicatesWindow::Scope::open);
    EXPECT_EQ(Window().size(), QSize(700, 450));
    // A size kept from a larger screen is cut to this one's.
    Window().resize(5000, 3000);
    Window().close();
    m_tester.reset();
    m_pWindow.reset();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LT(Window().width(), area.width());
    EXPECT_LT(Window().height(), area.height());
}

// The menu entries: the file menu opens the duplicates window, the library window's button
// opens it over the selected catalogs.
TEST_F(DuplicatesWindowTest, MenuAndLibraryButtonOpenTheWindow)
{
    ASSERT_TRUE(Frame().Menu().MenuAction(ID_FILE_DUPLICATES));
    ASSERT_TRUE(Frame().Menu().MenuAction(ID_FIND_COPIES));
    ASSERT_TRUE(Route(ID_FILE_DUPLICATES));
    ASSERT_TRUE(m_pApp->DuplicatesWindow());
    EXPECT_EQ(m_pApp->DuplicatesWindow()->CurrentScope(), CDuplicatesWindow::Scope::library);
    ASSERT_TRUE(Route(ID_LIBRARY));
    CLibraryWindow* library = m_pApp->LibraryWindow();
    ASSERT_TRUE(library);
    auto* button = library->findChild<QPushButton*>("LibraryDuplicates");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isEnabled());  // nothing selected
    library->ListView()->selectRow(1);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    CDuplicatesWindow* window = m_pApp->DuplicatesWindow();
    ASSERT_EQ(window->CurrentScope(), CDuplicatesWindow::Scope::selected);
    QSignalSpy finished(window, &CDuplicatesWindow::SearchFinished);
    ASSERT_TRUE(window->StartSearch());
    ASSERT_TRUE(finished.wait(20000) || finished.count() == 1);
    ASSERT_EQ(window->Model().rowCount(), 1);
    EXPECT_EQ(window->Model().index(0, CDuplicatesModel::COL_PATH).data().toString(), "x.txt");
}

}  // namespace
