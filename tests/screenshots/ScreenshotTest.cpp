// The programs on a real X display (Xvfb, 1280 x 800, a plain window manager), as a person
// sees them: the main window with a catalog open, a sorted file list, the space map of a
// real tree, the duplicates and copies windows over a small library, the save dialog during
// a save. Each picture is checked by what can be measured on it, and saved for the
// documentation (scripts/screenshots.sh copies them into docs/).

#include "Archive.h"
#include "AtomicFile.h"
#include "BrindletDlg.h"
#include "CatalogExtras.h"
#include "CatalogStore.h"
#include "CatalogLibrary.h"
#include "CommandIds.h"
#include "ContentHasher.h"
#include "CopiesModel.h"
#include "CopiesWindow.h"
#include "DuplicatesModel.h"
#include "DuplicatesWindow.h"
#include "FindDlg.h"
#include "FolderInfo.h"
#include "LibrarySearchPanel.h"
#include "LibraryWindow.h"
#include "MainFrame.h"
#include "QtClipboard.h"
#include "QuorrinApp.h"
#include "QuorrinDoc.h"
#include "ScanFolder.h"
#include "SearchCommand.h"
#include "SpaceListModel.h"
#include "SpaceMapWidget.h"
#include "SpaceView.h"
#include "Status.h"
#include "SyntheticTree.h"
#include "TempDir.h"
#include "UserPrompts.h"
#include "ViewerPrompts.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QStyle>
#include <QSettings>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

// Drives the viewer and the save dialog inside the test process, measures their windows, models
// and text, then grabs the screen. The viewer tests share a fixture and an order: settings are
// cleared, profile values or library entries are put in place, the viewer starts, and only then
// are catalogs opened or commands sent. Work that goes on after a call returns is awaited by
// running the event loop until a condition holds or a time limit passes. Stub prompts answer at
// once, so no message box waits for a person. The save dialog test instead holds the worker
// through a hook while its picture is taken.
extern std::string g_strPictureFolder;

namespace {

// Answers in place of a person: a message box returns OK at once and its text is kept in m_texts,
// while both file pickers report that nothing was chosen. A real modal box here would stop the
// test until somebody closed it.
class CQuietViewerPrompts : public IViewerPrompts {
public:
    Answer MessageBox(QWidget*, const QString&, const QString& text, Buttons, Icon) override
    {
        m_texts << text;
        return Answer::ANSWER_OK;
    }
    void Beep(BeepKind) override {}
    bool PickOpenFile(QWidget*, QString&) override { return false; }
    bool PickSaveFile(QWidget*, QString&) override { return false; }
    QStringList m_texts;
};

// Grabs the whole screen, not one window, so the caller must first raise the window it wants seen.
// With no picture folder given, the grab is still made and checked but nothing is written, so the
// tests also run without that argument.
void SavePicture(const char* name)
{
    QApplication::processEvents();
    QTest::qWait(300);  // the window manager draws its frames
    // Window id 0 stands for the whole screen, which is how the window manager's frames get into
    // the picture.
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_FALSE(screen.isNull());
    if (!g_strPictureFolder.empty()) {
        EXPECT_TRUE(screen.save(QString::fromStdString(g_strPictureFolder + "/" + name)));
    }
}

// The window with its frame lies inside the screen's available area.
void ExpectFitsTheScreen(const QWidget& window)
{
    const QRect available = window.screen()->availableGeometry();
    // frameGeometry() counts the title bar and borders, which geometry() leaves out. On a free
    // area of 1280 x 800 at 0,0 a frame of exactly that size passes, and one a pixel wider fails.
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << available.width() << "x" << available.height();
}

// Every cell of column's displayed text fits the column in the view's font, with the
// margins the style draws around a cell's text.
void ExpectColumnShowsItsText(const QTreeView& view, int column, int rows)
{
    const QFontMetrics metrics(view.font());
    // The focus margin plus one pixel is taken off on both sides. With a style margin of 2 that is
    // 2 * (2 + 1) = 6, so a column of 100 pixels has 94 left for its text.
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const int width = view.header()->sectionSize(column) - margins;
    // rows is an upper limit that keeps long lists quick to check. Only top-level rows are
    // visited, and an empty model passes without a check, so callers make sure beforehand that
    // there are rows.
    for (int row = 0; row < std::min(rows, view.model()->rowCount()); ++row) {
        const QString text = view.model()->index(row, column).data().toString();
        EXPECT_LE(metrics.horizontalAdvance(text), width) << "row " << row << " \"" << text.toStdString() << '"';
    }
}

// The columns fill the view: no blank part of the pane right of the last column.
void ExpectColumnsFillTheView(const QTreeView& view)
{
    // One pixel of slack is allowed: in a viewport 500 wide, columns adding up to 499 pass and 498
    // fail.
    EXPECT_GE(view.header()->length(), view.viewport()->width() - 1);
}

// Gives each viewer test its own temporary folder with a catalog of 3000 entries in it. The viewer
// is not started in SetUp, because some tests must first write settings or fill the library.
class Screenshots : public testing::Test {
protected:
    void SetUp() override
    {
        // The profile folder is made once for the whole process, so settings saved by one test
        // would reach the next. Without this, the 4000 x 3000 window size that one test stores
        // could shape the windows of later ones.
        QSettings().clear();
        CTreeShape shape;
        shape.m_entries = 3000;
        WriteSyntheticCatalog(m_dir / "disk.qdx", shape);
    }
    void StartViewer()
    {
        // The viewer is handed the fixture's prompts and clipboard, which therefore have to
        // outlive it.
        m_pApp = std::make_unique<CQuorrinApp>(m_prompts, m_clipboard);
        m_pApp->Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(1)});
        ASSERT_TRUE(m_pApp->InitInstance({QStringLiteral("Quorrin")}));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pApp->MainFrame()));
    }
    void Open(const std::string& path)
    {
        ASSERT_TRUE(m_pApp->OpenDocumentFile(QString::fromStdString(path)));
        // Opening can go on after the call has returned. qWaitFor keeps the event loop running
        // meanwhile, which a plain sleep would not, and gives up after 20 seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pApp->IsBusy(); }, 20000));
    }
    // Selects the first folder below the top that has files.
    void SelectAFolderWithFiles()
    {
        QTreeView* tree = m_pApp->MainFrame()->findChild<QTreeView*>(QStringLiteral("LeftView"));
        ASSERT_NE(tree, nullptr);
        const QModelIndex top = tree->model()->index(0, 0);
        tree->expand(top);
        ASSERT_GT(tree->model()->rowCount(top), 0);
        // Takes row 0 under the top item. The file list may fill later than the selection changes,
        // so the wait below lets it up to 5 seconds and fails if it still has no rows.
        tree->selectionModel()->setCurrentIndex(tree->model()->index(0, 0, top), QItemSelectionModel::ClearAndSelect);
        ASSERT_TRUE(QTest::qWaitFor([this] { return FileList()->model()->rowCount() > 0; }, 5000));
    }
    // Looked up by object name on each call, so it gives null when the main window has no such
    // view; renaming the view in the program breaks the tests here.
    QTreeView* FileList() const { return m_pApp->MainFrame()->findChild<QTreeView*>(QStringLiteral("QuorrinView")); }
    QTreeView* ResultList() const
    {
        return m_pApp->MainFrame()->findChild<QTreeView*>(QStringLiteral("SearchResultView"));
    }
    void Search(const QString& text)
    {
        // The hook has to be in place before OnFind, which hands it the dialog to fill in and
        // search from. It captures text by value because the options keep it after this function
        // has returned.
        m_pApp->SetTestOptions({.m_runFindDlg = [text](CFindDlg& dlg) {
            dlg.NameEdit()->setText(text);
            dlg.OnSearchButton();
            return dlg.result();
        }});
        m_pApp->Search().OnFind();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pApp->IsBusy(); }, 20000));
        // Makes the main window the active one again after the find dialog, so that it is not
        // drawn as inactive in the picture.
        QApplication::setActiveWindow(m_pApp->MainFrame());
    }
    void TearDown() override
    {
        // The pointer is still null when a test failed before StartViewer. Closing comes before
        // the reset, so that the window handles its close while the application object still
        // exists.
        if (m_pApp) {
            m_pApp->MainFrame()->close();
            m_pApp.reset();
        }
    }

    // Members are destroyed in reverse order, so the folder, declared first, goes last, after
    // everything that may still have files open in it.
    CTempDir m_dir;
    CQuietViewerPrompts m_prompts;
    CQtClipboard m_clipboard;
    std::unique_ptr<CQuorrinApp> m_pApp;
};

TEST_F(Screenshots, MainWindowWithACatalogOpen)
{
    StartViewer();
    Open(m_dir / "disk.qdx");
    SelectAFolderWithFiles();
    Search(QStringLiteral("1"));
    CMainFrame& frame = *m_pApp->MainFrame();
    ExpectFitsTheScreen(frame);
    ASSERT_NE(FileList(), nullptr);
    ASSERT_NE(ResultList(), nullptr);
    // Without hits the checks on the result list below would pass over an empty model and prove
    // nothing.
    ASSERT_GT(ResultList()->model()->rowCount(), 0);
    for (QTreeView* view : {FileList(), ResultList()}) {
        // Dates and sizes in full; a long name may be elided, but only when the pane is full.
        for (int column = 1; column < view->model()->columnCount(); ++column)
            ExpectColumnShowsItsText(*view, column, 50);
        ExpectColumnsFillTheView(*view);
        // Row 0 of the name column stands for the list. A model that gives no decoration yields a
        // null icon here, which the check reports.
        const QVariant icon = view->model()->index(0, 0).data(Qt::DecorationRole);
        EXPECT_FALSE(icon.value<QIcon>().isNull()) << view->objectName().toStdString() << " shows no icon";
    }
    SavePicture("quorrin-main.png");
}

TEST_F(Screenshots, AFileListSortedBySize)
{
    StartViewer();
    Open(m_dir / "disk.qdx");
    SelectAFolderWithFiles();
    QTreeView* list = FileList();
    QHeaderView* header = list->header();
    const int sizeColumn = 2;
    // The click goes to the header's viewport, since sectionViewportPosition counts from there.
    // Five pixels in from the left edge lands on the column itself, not on the divider, where a
    // press would start a resize. The check below expects this first click to sort upwards.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(sizeColumn) + 5, header->height() / 2));
    // Sorted by bytes: each row's size is at most the next one's.
    const int rows = list->model()->rowCount();
    // With fewer than two rows the loop would compare nothing.
    ASSERT_GT(rows, 1);
    for (int row = 0; row + 1 < rows; ++row) {
        // Qt::UserRole gives the size as a number. Comparing the displayed text would put "10"
        // before "9".
        const qlonglong a = list->model()->index(row, sizeColumn).data(Qt::UserRole).toLongLong();
        const qlonglong b = list->model()->index(row + 1, sizeColumn).data(Qt::UserRole).toLongLong();
        EXPECT_LE(a, b) << "row " << row;
    }
    SavePicture("quorrin-sorted.png");
}

TEST_F(Screenshots, ARememberedSizeLargerThanTheScreenIsClamped)
{
    QSettings profile;
    // Stored before the viewer starts, so that it finds them as a remembered size. Both exceed the
    // 1280 x 800 screen, so the test passes only if the viewer shrinks the window.
    profile.setValue(QStringLiteral("Main/Width"), 4000);
    profile.setValue(QStringLiteral("Main/Height"), 3000);
    profile.sync();
    StartViewer();
    // Lets the window manager place and frame the window; until then the frame geometry may lack
    // its borders.
    QTest::qWait(300);
    ExpectFitsTheScreen(*m_pApp->MainFrame());
}

TEST_F(Screenshots, TheLibraryWindowWithHitsAcrossCatalogs)
{
    // A few disks' catalogs with labels and notes, as a user keeps them.
    const struct {
        const char* m_file;
        const char16_t* m_label;
        const char16_t* m_note;
        int m_entries;
    } disks[] = {{"photos-2023.qdx", u"写真 2023", u"黒い外付けディスク、棚の上", 4000},
                 {"backup-a.qdx", u"Backup A", u"毎週金曜のバックアップ", 6000},
                 {"music.qdx", u"Music", u"", 2500},
                 {"dvd-017.qdx", u"DVD 017", u"旅行の動画", 800}};
    std::u16string error;
    // The library is filled through its own interface before the viewer starts, so the window has
    // the entries to show as soon as it opens.
    auto library = CCatalogLibrary::Open(CCatalogLibrary::DefaultFolder(), error);
    ASSERT_TRUE(library);
    unsigned seed = 1;
    for (const auto& disk : disks) {
        CTreeShape shape;
        shape.m_entries = disk.m_entries;
        // Seeds run from 1 to 4, so the disks get different trees, yet the same ones on every run.
        shape.m_seed = seed++;
        shape.m_names = NameStyle::varied;
        WriteSyntheticCatalog(m_dir / disk.m_file, shape);
        CLibraryAddOptions options;
        options.label = disk.m_label;
        // Cuts the four characters of ".qdx" off the file name: "music.qdx" has 9, 5 are kept, and
        // the folder becomes "/media/music". A name with an extension of another length would be
        // cut wrongly.
        options.savedFolder = "/media/" + std::string(disk.m_file, std::strlen(disk.m_file) - 4);
        const auto added = library->Add(m_dir / disk.m_file, options, error);
        ASSERT_TRUE(added);
        // The note is set by the id that Add returned, so it can only follow a successful Add.
        ASSERT_TRUE(library->SetNote(added->m_id, disk.m_note, error));
    }
    StartViewer();
    m_pApp->MainFrame()->RouteCommand(ID_LIBRARY);
    CLibraryWindow* window = m_pApp->LibraryWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Exactly the four catalogs added above. An entry left in the library by an earlier test would
    // break this count.
    ASSERT_EQ(window->ListView()->model()->rowCount(), 4);
    window->findChild<QLineEdit*>(QStringLiteral("LibrarySearchText"))->setText(QStringLiteral("*report*"));
    window->findChild<QPushButton*>(QStringLiteral("LibrarySearch"))->click();
    ASSERT_TRUE(QTest::qWaitFor([window] { return !window->SearchPanel()->IsSearchRunning(); }, 20000));
    // The end of the search does not promise that its last results are in the view yet; this short
    // wait lets queued events deliver them before the rows are counted.
    QTest::qWait(50);
    EXPECT_GT(window->SearchPanel()->ResultView()->model()->rowCount(), 0);
    ExpectFitsTheScreen(*window);
    window->raise();
    window->activateWindow();
    SavePicture("quorrin-library.png");
}

// A real folder scanned and stored as a catalog, as Brindlet would save it (with /hash when
// hashed).
void StoreScannedFolder(const std::string& folder, const std::string& path, bool hashed = false)
{
    CFolderInfo root;
    ScanFolder(root, folder);
    // Declared outside the condition because StoreCatalog is given a pointer to it further down.
    CCatalogExtras extras;
    if (hashed)
        extras.m_hashes = HashContents(root, folder);
    int64_t files = 0;
    // Walks the tree with an explicit stack instead of recursion and adds up the files of each
    // folder, the root's included. A root with 2 files and one subfolder with 3 gives 5.
    std::vector<const CFolderInfo*> stack{&root};
    while (!stack.empty()) {
        const CFolderInfo* f = stack.back();
        stack.pop_back();
        files += int64_t(f->m_files.size());
        for (const CFolderLink& c : f->m_subFolders)
            stack.push_back(c.get());
    }
    CAtomicFile file(path);
    CArchive ar(file.Descriptor(), CArchive::store, path, 1 << 16);
    StoreCatalog(ar, {root.m_folderCount, files}, root, hashed ? &extras : nullptr);
    // The archive writes through the file's descriptor, so its buffer must be flushed before
    // Commit, or the end of the catalog would be missing from the committed file.
    ar.Flush();
    file.Commit();
}

// Three disks of photos and documents: a hashed one, its hashed backup with some files
// renamed and some missing, and an old unhashed copy; in the library by their labels.
void MakeDisksWithCopies(const CTempDir& dir)
{
    namespace fs = std::filesystem;
    // Contents depend on size and fill alone: the bytes are all fill except the first, which is
    // the low byte of size. Equal pairs are therefore equal files, whatever their names. The write
    // time follows size too: 412000 % 97 is 41, giving 1700000041 for every copy. size must be at
    // least 1, since the first byte is always set.
    const auto write = [](const std::string& path, size_t size, char fill) {
        fs::create_directories(fs::path(path).parent_path());
        std::string bytes(size, fill);
        bytes[0] = char(size);
        WriteFileBytes(path, bytes);
        // One write time for the copies, as a copy keeping times leaves them.
        const timespec times[2] = {{time_t(1700000000 + size % 97), 0}, {time_t(1700000000 + size % 97), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    // The two entries of 81000 bytes filled with 'g' are the same file under two names, so this
    // disk holds a duplicate within itself.
    const struct {
        const char* m_path;
        size_t m_size;
        char m_fill;
    } photos[] = {{"2023/旅行/IMG_0101.jpg", 412000, 'a'}, {"2023/旅行/IMG_0102.jpg", 388000, 'b'},
                  {"2023/旅行/IMG_0103.jpg", 401000, 'c'}, {"2023/家族/IMG_0201.jpg", 522000, 'd'},
                  {"2023/家族/IMG_0202.jpg", 298000, 'e'}, {"2023/家族/動画_0203.mp4", 2400000, 'f'},
                  {"書類/見積書.pdf", 81000, 'g'},         {"書類/見積書 (コピー).pdf", 81000, 'g'},
                  {"書類/議事録.docx", 23000, 'h'}};
    for (const auto& photo : photos)
        write(dir / ("photos/" + std::string(photo.m_path)), photo.m_size, photo.m_fill);
    for (const auto& photo : photos) {
        std::string to = photo.m_path;
        if (to.find("0102") != std::string::npos)
            to = "2023/旅行/海.jpg";  // renamed: found by its content alone
        // Leaves out the three files of one folder, so 6 of the 9 reach the backup. The test is
        // made on the new name, which keeps the renamed file in.
        if (to.find("家族") == std::string::npos)
            write(dir / ("backup/" + to), photo.m_size, photo.m_fill);
    }
    // Only the file name is kept, so the three documents land in one folder under another path
    // than on the first disk.
    for (const auto& photo : photos)
        if (std::string(photo.m_path).find("書類") != std::string::npos)
            write(dir / ("old/昔の書類/" + fs::path(photo.m_path).filename().string()), photo.m_size, photo.m_fill);
    // Five contents now occur more than once: those of 412000, 388000, 401000, 81000 and 23000
    // bytes. The last two are also on the unhashed disk, where no stored hash can confirm them.
    StoreScannedFolder(dir / "photos", dir / "photos.qdx", true);
    StoreScannedFolder(dir / "backup", dir / "backup.qdx", true);
    StoreScannedFolder(dir / "old", dir / "old.qdx");
    std::u16string error;
    auto library = CCatalogLibrary::Open(CCatalogLibrary::DefaultFolder(), error);
    ASSERT_TRUE(library);
    for (const auto& [file, label] :
         {std::pair{"photos.qdx", u"写真 2023"}, {"backup.qdx", u"Backup A"}, {"old.qdx", u"古いディスク"}}) {
        CLibraryAddOptions options;
        options.label = label;
        ASSERT_TRUE(library->Add(dir / file, options, error));
    }
}

// Starts from the current palette and replaces eight roles; the others keep their present colors.
// setColor without a group sets a role for active, inactive and disabled widgets alike.
QPalette DarkPalette()
{
    QPalette dark = QApplication::palette();
    for (const auto& [role, color] : {std::pair{QPalette::Window, QColor(0x2B, 0x2D, 0x30)},
                                      {QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8)},
                                      {QPalette::Base, QColor(0x1F, 0x21, 0x24)},
                                      {QPalette::AlternateBase, QColor(0x27, 0x29, 0x2C)},
                                      {QPalette::Text, QColor(0xE8, 0xE8, 0xE8)},
                                      {QPalette::Button, QColor(0x35, 0x37, 0x3A)},
                                      {QPalette::ButtonText, QColor(0xE8, 0xE8, 0xE8)},
                                      {QPalette::Highlight, QColor(0x3D, 0x7E, 0xD6)}})
        dark.setColor(role, color);
    return dark;
}

// The duplicates window over the library: certain and probable groups, each column's text in
// full; then the copies of the open disk's photos on the others, in light and dark.
TEST_F(Screenshots, TheDuplicatesAndCopiesWindows)
{
    // Has to come before StartViewer, so that the catalogs are in the library when the windows
    // search it.
    MakeDisksWithCopies(m_dir);
    StartViewer();
    m_pApp->MainFrame()->RouteCommand(ID_FILE_DUPLICATES);
    CDuplicatesWindow* dupes = m_pApp->DuplicatesWindow();
    ASSERT_NE(dupes, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dupes));
    ASSERT_TRUE(dupes->StartSearch());
    ASSERT_TRUE(QTest::qWaitFor([dupes] { return !dupes->IsSearchRunning(); }, 20000));
    QTreeView* groups = dupes->ListView();
    ASSERT_GE(groups->model()->rowCount(), 4);
    groups->expandAll();
    for (int column : {int(CDuplicatesModel::COL_KIND), int(CDuplicatesModel::COL_SIZE),
                       int(CDuplicatesModel::COL_COUNT), int(CDuplicatesModel::COL_FREE)})
        ExpectColumnShowsItsText(*groups, column, 20);
    // The members' label and date too, shown only once their group is opened.
    const QFontMetrics metrics(groups->font());
    for (int row = 0; row < groups->model()->rowCount(); ++row) {
        const QModelIndex group = groups->model()->index(row, 0);
        // Members are child rows of their group, so the check for top-level rows above does not
        // reach them. They are read with the group's index as parent.
        for (int member = 0; member < groups->model()->rowCount(group); ++member)
            for (int column : {int(CDuplicatesModel::COL_LABEL), int(CDuplicatesModel::COL_DATE)}) {
                const QString text = groups->model()->index(member, column, group).data().toString();
                EXPECT_LT(metrics.horizontalAdvance(text), groups->header()->sectionSize(column)) << text.toStdString();
            }
    }
    ExpectFitsTheScreen(*dupes);
    dupes->raise();
    dupes->activateWindow();
    SavePicture("quorrin-duplicates.png");
    // The pictures show the whole screen, so this window must be gone before the next ones are
    // taken.
    dupes->close();

    // The copies are sought for the open document, so the catalog has to be loaded before the
    // command is sent.
    Open(m_dir / "photos.qdx");
    ASSERT_TRUE(m_pApp->MainFrame()->RouteCommand(ID_FIND_COPIES));
    CCopiesWindow* copies = m_pApp->CopiesWindow();
    ASSERT_NE(copies, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(copies));
    ASSERT_TRUE(QTest::qWaitFor([copies] { return !copies->IsSearchRunning(); }, 20000));
    // Six of this disk's nine files have their contents on the backup as well, so at least 6 rows
    // are due.
    ASSERT_GT(copies->ListView()->model()->rowCount(), 5);
    ExpectColumnShowsItsText(*copies->ListView(), CCopiesModel::COL_MARK, 20);
    ExpectColumnShowsItsText(*copies->ListView(), CCopiesModel::COL_SIZE, 20);
    ExpectFitsTheScreen(*copies);
    copies->raise();
    copies->activateWindow();
    SavePicture("quorrin-copies.png");
    // The palette belongs to the whole application, so the old one is kept and put back for the
    // tests that follow. SavePicture runs the event loop before it grabs, which lets the windows
    // repaint in the new colors.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    SavePicture("quorrin-copies-dark.png");
    QApplication::setPalette(light);
}

// The space map beside the three panes, on the catalog of /usr: the map drawn with its
// rectangles, a click selecting that file in the file list, the legend's Japanese names in
// full, the list of the folder largest first.
TEST_F(Screenshots, TheSpaceMapOfARealTree)
{
    // The tree is whatever this machine has installed, so the checks below use lower bounds and
    // comparisons, not exact names or counts. It is stored without hashes, which spares reading
    // all those files for them.
    StoreScannedFolder("/usr", m_dir / "usr.qdx");
    StartViewer();
    CMainFrame& frame = *m_pApp->MainFrame();
    frame.showMaximized();
    Open(m_dir / "usr.qdx");
    ASSERT_TRUE(frame.RouteCommand(ID_VIEW_SPACE_MAP));
    CSpaceView* space = frame.SpaceView();
    // The map gets its place and size through the event loop, so its layout is looked at only once
    // it is visible and more than 300 pixels wide.
    ASSERT_TRUE(QTest::qWaitFor([&] { return space->isVisible() && space->Map()->width() > 300; }, 5000));
    QApplication::processEvents();
    const CTreemapLayout& layout = space->Map()->Layout();
    ASSERT_GT(layout.Nodes().size(), 50u);
    EXPECT_GE(space->width(), frame.width() / 3) << "the map gets room enough to read";
    // The largest file drawn on its own is clicked: the file list selects it.
    int largest = -1;
    // Finds the index of the largest file node; other kinds of node are passed over. -1 means none
    // yet, and testing it first keeps it from being used as an index. Among equal sizes the first
    // one stays.
    for (size_t i = 0; i < layout.Nodes().size(); ++i)
        if (layout.Nodes()[i].m_kind == NodeKind::file &&
            (largest < 0 || layout.Nodes()[i].m_nSize > layout.Nodes()[size_t(largest)].m_nSize))
            largest = int(i);
    ASSERT_GE(largest, 0);
    // The name is copied out before the click, so that the comparison does not depend on the
    // layout staying as it is afterwards.
    const QString name =
        QString::fromStdU16String(std::u16string(layout.Nodes()[size_t(largest)].m_pEntry->m_findData.cFileName()));
    // NodeRect takes the same index as Nodes(). The center is clicked because it is farthest from
    // the neighbouring rectangles.
    QTest::mouseClick(space->Map(), Qt::LeftButton, {}, space->Map()->NodeRect(largest).center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FileList()->selectionModel()->selectedRows().isEmpty(); }, 5000));
    EXPECT_EQ(FileList()->selectionModel()->selectedRows().front().data().toString(), name);
    // Every legend entry shows its whole text.
    const QList<QLabel*> legend = space->findChild<QWidget*>(QStringLiteral("SpaceLegend"))->findChildren<QLabel*>();
    // An exact count, so adding or removing a legend entry means changing it here.
    ASSERT_EQ(legend.size(), 8);
    for (const QLabel* label : legend)
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    const QTreeView* list = space->List();
    ASSERT_GT(list->model()->rowCount(), 1);
    // Equal neighbours are allowed, so files of the same size may stand in either order.
    for (int row = 0; row + 1 < list->model()->rowCount(); ++row)
        EXPECT_GE(space->ListModel()->SizeAt(row), space->ListModel()->SizeAt(row + 1)) << row;
    ExpectColumnShowsItsText(*list, CSpaceListModel::COLUMN_SIZE, 50);
    SavePicture("quorrin-space.png");
    // The same under a dark palette, as a dark desktop theme gives it.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    SavePicture("quorrin-space-dark.png");
    QApplication::setPalette(light);
}

// Message boxes return OK and both pickers report a cancel. The save dialog is given its folder
// and catalog path when it is built, so the test needs no picker.
class CQuietUserPrompts : public IUserPrompts {
public:
    Answer MessageBox(QWidget*, const QString&, const QString&, Buttons, Icon) override { return Answer::ANSWER_OK; }
    void Beep(BeepKind) override {}
    PickResult PickFolder(QString&) override { return PickResult::PICK_CANCELLED; }
    PickResult PickSaveFile(const QString&, const QString&, const QString&, QString&) override
    {
        return PickResult::PICK_CANCELLED;
    }
};

TEST(SaveDialogScreenshot, DuringASave)
{
    CTempDir dir;
    CTreeShape shape;
    shape.m_entries = 3000;
    // Real files on disk, not a ready catalog, because the dialog has to read a folder before it
    // can save one.
    MakeSyntheticFolder(dir / "disk", shape);
    CQuietUserPrompts prompts;
    CBrindletDlg dlg(prompts, true, dir / "disk", dir / "disk.qdx");
    // Shared between the worker, which sets held and reads release, and the test's thread, which
    // does the reverse; hence atomic.
    std::atomic<bool> held{false}, release{false};
    CSaveToolTestOptions options;
    options.m_workerHook = [&](const char* state) {
        // The hook is called for other states too, and those pass straight through; only "Saving"
        // is held.
        if (std::strcmp(state, "Saving") != 0)
            return;
        held = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Three things end the hold: the test setting release, the dialog stopping, or 30 seconds
        // passing. The last two keep the worker from waiting for ever when release is never set.
        while (!release && !dlg.IsStopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The hook must be in place before the dialog is shown, or the save could pass the held state
    // unnoticed.
    dlg.SetTestOptions(std::move(options));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.load(); }, 20000));
    QTest::qWait(300);  // a timer tick shows the counts
    ASSERT_TRUE(dlg.GetStatus()->isVisible());
    ExpectFitsTheScreen(dlg);
    ExpectFitsTheScreen(*dlg.GetStatus());
    EXPECT_FALSE(dlg.GetStatus()->GetFolders().isEmpty());
    SavePicture("brindlet-saving.png");
    // Set only after the picture. The wait that follows lets the save finish while the dialog and
    // the temporary folder still exist.
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.IsJobRunning(); }, 20000));
}

}  // namespace
