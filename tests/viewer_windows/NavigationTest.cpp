// Jumps: from the path bar (button and Enter) and from a search hit. The tree view gets the
// hint first and makes the folder current, then the file list selects the target.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "PathBar.h"
#include "QuorrinDoc.h"
#include "SearchResultModel.h"
#include "SearchResultView.h"
#include "TestCatalog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

// Drives jumps on the example catalog, which is loaded anew for each test. A test types a path or
// picks a hit, then reads the outcome in separate places: the folder selected in the tree, the
// document's current folder and the names selected in the file list. Keeping these apart shows
// which of them did not follow a jump.
class NavigationTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        Load(ExampleCatalog());
    }
    QString CurrentFolderPath() const
    {
        // The top folder's full path is the empty string, so having no current folder needs a text
        // of its own.
        return Doc().m_pCurrentFolder ? QString::fromStdU16String(Doc().m_pCurrentFolder->GetFullPath())
                                      : QStringLiteral("<none>");
    }
    QStringList SelectedNames() const
    {
        // The names come in the order SelectedRows gives, and the expected lists rely on that
        // order.
        QStringList names;
        for (int row : Frame().ListView()->SelectedRows())
            names << Frame().ListView()->model()->index(row, 0).data().toString();
        return names;
    }
    QString TreeSelection() const
    {
        CFolderInfo* f = Frame().LeftView()->SelectedFolder();
        return f ? QString::fromStdU16String(f->GetFullPath()) : QStringLiteral("<none>");
    }
    void TypePath(const QString& path)
    {
        // Only fills the field. The jump itself takes a click on the button or Enter, which the
        // caller adds; the focus is set here so that the field is where the user would be typing.
        QLineEdit* field = Frame().PathBar()->Field();
        field->setFocus();
        field->setText(path);
    }
};

TEST_F(NavigationTest, PathBarJumpsToFoldersAndFiles)
{
    // m_folder is the path as the catalog spells it, whatever case was typed: \docs\OLD\D.doc
    // leads to \Docs\Old. An empty m_folder is the top folder, and an empty m_selected means that
    // the path names a folder, so no file may be selected.
    const struct {
        const char* m_path;
        const char* m_folder;
        QStringList m_selected;
    } cases[] = {
        {"\\Docs\\Old", "\\Docs\\Old", {}},
        {"\\docs\\OLD\\D.doc", "\\Docs\\Old", {"d.doc"}},
        {"Docs\\c.doc", "\\Docs", {"c.doc", "C.DOC"}},  // every match, without regard to case
        {"\\\\", "", {}},                               // backslashes only: the top folder
        {"\\a.txt", "", {"a.txt"}},
    };
    // The cases share one session, and each jump starts from what the last one left. The jump to
    // the top folder after c.doc thus also shows that the old selection is gone.
    for (const auto& c : cases) {
        TypePath(QString::fromUtf8(c.m_path));
        QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
        EXPECT_EQ(TreeSelection(), QString::fromUtf8(c.m_folder)) << c.m_path;
        EXPECT_EQ(CurrentFolderPath(), QString::fromUtf8(c.m_folder)) << c.m_path;
        EXPECT_EQ(SelectedNames(), c.m_selected) << c.m_path;
    }
    EXPECT_TRUE(m_prompts.m_messages.empty());
    // The last match is the focused row.
    TypePath("\\Docs\\C.doc");
    QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
    // The rows of Docs are b.doc, c.doc and C.DOC, so the last match is row 2.
    EXPECT_EQ(Frame().ListView()->currentIndex().row(), 2);
}

TEST_F(NavigationTest, EnterInThePathFieldJumpsEvenWhenTheResultViewWasActive)
{
    // Makes the result view the active one first, because it has an Enter of its own that opens a
    // hit.
    Frame().SearchView()->setFocus();
    EXPECT_EQ(Frame().ActiveView(), Frame().SearchView());
    TypePath("\\Docs\\b.doc");
    QTest::keyClick(Frame().PathBar()->Field(), Qt::Key_Return);
    EXPECT_EQ(CurrentFolderPath(), "\\Docs");
    EXPECT_EQ(SelectedNames(), QStringList{"b.doc"});
    // Enter on the result view without a selected hit beeps, so silence shows that the key did not
    // end up there.
    EXPECT_TRUE(m_prompts.m_beeps.empty());
}

TEST_F(NavigationTest, AnUnknownPathIsReportedAndTheFieldKeepsItsText)
{
    // Starts in a folder other than the top one, so that the check of the current folder below can
    // tell "unchanged" from "reset".
    SelectFolder({"Docs"});
    TypePath("\\Docs\\nothing");
    QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
    EXPECT_EQ(m_prompts.Texts(),
              QStringList{"指定のフォルダ/ファイルは存在しません\nパスはカタログの一番上のフォルダから"
                          "「\\フォルダ\\ファイル」または「/フォルダ/ファイル」の形で指定します。"});
    EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, &Frame());
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, "Quorrin");
    EXPECT_EQ(Frame().PathBar()->Field()->text(), "\\Docs\\nothing");
    EXPECT_EQ(CurrentFolderPath(), "\\Docs");
    // An empty field does nothing at all.
    TypePath("");
    QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
    // Still the one message from the unknown path.
    EXPECT_EQ(m_prompts.m_messages.size(), 1u);
}

TEST_F(NavigationTest, AHitJumpsByDoubleClickInAnyColumnAndByEnter)
{
    // Docs and C.DOC don't contain "doc" in small letters, so no folder is among the hits although
    // both kinds are searched.
    Doc().RunSearch(u"doc", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, std::atomic<bool>(false));
    Doc().UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
    CSearchResultView* results = Frame().SearchView();
    ASSERT_EQ(results->model()->rowCount(), 3);  // b.doc, c.doc, d.doc: the match keeps case
    // The rows must be laid out on a visible window before visualRect gives a cell that the mouse
    // can hit.
    results->show();
    Frame().show();
    QApplication::processEvents();

    // Row 2 is d.doc; a double click in the サイズ column.
    const QRect cell = results->visualRect(results->model()->index(2, 2));
    // A real double click starts with a click on the same cell.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(TreeSelection(), "\\Docs\\Old");
    EXPECT_EQ(SelectedNames(), QStringList{"d.doc"});

    // Enter on the result view opens its first selected hit.
    results->setFocus();
    // select() leaves the current row where the double click put it, on d.doc. Landing on c.doc
    // therefore shows that Enter goes by the selection and not by the focused row.
    results->selectionModel()->select(results->model()->index(1, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(TreeSelection(), "\\Docs");
    // The hit is c.doc alone, but a jump looks names up without regard to case and selects both
    // files.
    EXPECT_EQ(SelectedNames(), (QStringList{"c.doc", "C.DOC"}));

    // Enter without a selected row: the error beep.
    results->setFocus();
    // Takes away the selection only; the current row stays, and it must not be enough for a jump.
    results->clearSelection();
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(m_prompts.m_beeps, std::vector<IViewerPrompts::BeepKind>{IViewerPrompts::BeepKind::BEEP_ERROR});
}

TEST_F(NavigationTest, AJumpToTheSelectedFolderStillSelectsTheFile)
{
    // The tree already has this folder selected, so the jump brings no change of folder that could
    // make the list select the file.
    SelectFolder({"Docs"});
    TypePath("\\Docs\\b.doc");
    QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
    EXPECT_EQ(TreeSelection(), "\\Docs");
    EXPECT_EQ(SelectedNames(), QStringList{"b.doc"});
}

TEST_F(NavigationTest, TheMatchedRowIsScrolledToTheTop)
{
    CTestCatalog c;
    CFolderInfo& many = c.AddFolder(c.Root(), u"Many");
    for (int i = 0; i < 500; ++i)
        c.AddFile(many, u"f" + std::u16string(QString::number(i).toStdU16String()));
    const std::string path = m_dir / "many.qdx";
    c.Store(path);
    Load(path);
    Frame().show();
    TypePath("\\Many\\f300");
    QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
    QApplication::processEvents();
    CQuorrinView* list = Frame().ListView();
    // The point is in the viewport's coordinates, just inside its top left corner, so the row
    // found there is the first visible one. f300 is row 300 of 500, with 199 rows below it to fill
    // the view; a row near the end could not reach the top.
    EXPECT_EQ(list->indexAt(QPoint(5, 2)).row(), 300);
}

TEST_F(NavigationTest, ThePathBarTakesSlashesAndTrailingSeparators)
{
    // Separators may be mixed, doubled, missing in front or added at the end, even after a file
    // name: /Docs/b.doc/ still selects b.doc.
    const struct {
        const char* m_path;
        const char* m_folder;
        QStringList m_selected;
    } cases[] = {
        {"/Docs/Old", "\\Docs\\Old", {}},
        {"/Docs/Old/", "\\Docs\\Old", {}},  // pasted from a file manager
        {"\\Docs\\Old\\", "\\Docs\\Old", {}},
        {"Docs/Old\\d.doc", "\\Docs\\Old", {"d.doc"}},  // both separators in one path
        {"/docs//b.doc", "\\Docs", {"b.doc"}},
        {"/Docs/b.doc/", "\\Docs", {"b.doc"}},
        {"/", "", {}},  // the top folder
    };
    for (const auto& c : cases) {
        TypePath(QString::fromUtf8(c.m_path));
        QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
        EXPECT_EQ(TreeSelection(), QString::fromUtf8(c.m_folder)) << c.m_path;
        EXPECT_EQ(SelectedNames(), c.m_selected) << c.m_path;
        // The field keeps what was typed.
        EXPECT_EQ(Frame().PathBar()->Field()->text(), QString::fromUtf8(c.m_path));
    }
    EXPECT_TRUE(m_prompts.m_messages.empty()) << m_prompts.Texts().join(" | ").toStdString();
    EXPECT_TRUE(m_prompts.m_beeps.empty());

    // What the viewer copies keeps its backslashes, however the path was typed.
    TypePath("/Docs/Old/");
    QTest::mouseClick(Frame().PathBar()->Button(), Qt::LeftButton);
    // Copy acts for the view with the focus, so the tree must have it for the folder's path to be
    // copied.
    Frame().LeftView()->setFocus();
    ASSERT_TRUE(Route(ID_EDIT_COPY));
    EXPECT_EQ(Clipboard(), "\\Docs\\Old");
}
