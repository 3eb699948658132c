// The library window's search asks what 検索 asks, with the same controls: the 一致の条件
// boxes of MatchOptionList (off at first, remembered) and the 詳細 part; its hits show size
// and date and sort by any column. The catalog list's columns fit every row they get, and
// 追加... takes several files at once.

#include "ScopedEnvironment.h"
#include "ViewerFixture.h"

#include "CatalogLibrary.h"
#include "CommandIds.h"
#include "FileListText.h"
#include "FindDlg.h"
#include "FindFilterPanel.h"
#include "LibraryModel.h"
#include "LibrarySearchModel.h"
#include "LibrarySearchPanel.h"
#include "LibraryWindow.h"
#include "MatchOptionBoxes.h"
#include "MatchOptions.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

class LibraryWindowSearchTest : public CViewerTest {
protected:
    void SetUp() override
    {
        m_home.emplace("XDG_DATA_HOME", m_dir / "data");
        StoreExampleCatalog(m_dir / "disk-a.qdx");
        std::u16string error;
        auto library = CCatalogLibrary::Open(m_dir / "data/quorrin", error);
        ASSERT_TRUE(library);
        CLibraryAddOptions options;
        options.label = u"Disk A";
        ASSERT_TRUE(library->Add(m_dir / "disk-a.qdx", options, error));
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
    CLibrarySearchPanel& Panel() { return *Window().SearchPanel(); }
    QCheckBox* Box(int id) { return Panel().findChild<QCheckBox*>(QString::number(id)); }
    // Runs a search of text and waits for its hits: the path column's texts.
    QStringList Search(const QString& text)
    {
        Panel().TextEdit()->setText(text);
        Panel().OnSearch();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Panel().IsSearchRunning(); }, 20000));
        QTest::qWait(1);  // the queued hand-over
        return Column(Panel().Model(), CLibrarySearchModel::COL_PATH);
    }
    static QStringList Column(const QAbstractItemModel& model, int column)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.index(row, column).data().toString();
        return texts;
    }

    std::optional<CScopedEnvironment> m_home;
};

// The boxes are 検索's: the same list, labels and ids, and the same class of 詳細 part.
TEST_F(LibraryWindowSearchTest, TheBoxesAreTheFindDialogs)
{
    CFindDlg dialog(m_prompts);
    const auto options = MatchOptionList();
    ASSERT_EQ(Panel().MatchBoxes().Count(), options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        const int id = CFindDlg::IDC_MATCH_IGNORE_CASE + int(i);
        ASSERT_TRUE(Box(id)) << id;
        EXPECT_EQ(Box(id), Panel().MatchBoxes().Box(i));
        EXPECT_EQ(Box(id)->text(), dialog.MatchBox(id)->text());
        EXPECT_EQ(Box(id)->text(), Q(options[i].m_label));
        EXPECT_FALSE(Box(id)->isChecked()) << "off at first, as in 検索";
    }
    ASSERT_TRUE(Panel().FilterPanel());
    EXPECT_FALSE(Panel().FilterPanel()->isVisible());
    // Romaji and a regular expression: one at a time, as in the dialog.
    Box(CFindDlg::IDC_MATCH_ROMAJI)->setChecked(true);
    Box(CFindDlg::IDC_MATCH_REGEX)->setChecked(true);
    EXPECT_FALSE(Box(CFindDlg::IDC_MATCH_ROMAJI)->isChecked());
}

// Case counts unless its box is ticked, as in the one-catalog search; the boxes come back as
// they were left when the window opens again; a regular expression that cannot be read is
// refused before any search.
TEST_F(LibraryWindowSearchTest, TheBoxesChooseHowNamesMatchAndAreRemembered)
{
    EXPECT_EQ(Search(QStringLiteral("*.DOC")), QStringList{"\\Docs\\C.DOC"});
    Box(CFindDlg::IDC_MATCH_IGNORE_CASE)->setChecked(true);
    EXPECT_EQ(Search(QStringLiteral("*.DOC")),
              (QStringList{"\\Docs\\b.doc", "\\Docs\\c.doc", "\\Docs\\C.DOC", "\\Docs\\Old\\d.doc"}));
    EXPECT_TRUE(Panel().Request().m_options.m_bIgnoreCase);
    Box(CFindDlg::IDC_MATCH_REGEX)->setChecked(true);
    EXPECT_EQ(Search(QStringLiteral("^[bd]\\.DOC$")), (QStringList{"\\Docs\\b.doc", "\\Docs\\Old\\d.doc"}));
    m_prompts.m_messages.clear();
    Search(QStringLiteral("("));
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_TRUE(m_prompts.m_messages[0].m_strText.contains(QStringLiteral("正規表現が正しくありません")))
        << m_prompts.m_messages[0].m_strText.toStdString();

    Stop();
    Start();
    EXPECT_TRUE(Box(CFindDlg::IDC_MATCH_IGNORE_CASE)->isChecked());
    EXPECT_TRUE(Box(CFindDlg::IDC_MATCH_REGEX)->isChecked());
    EXPECT_FALSE(Box(CFindDlg::IDC_MATCH_WIDTH)->isChecked());
}

// The 詳細 part's conditions count while it is open; with one, the name may be left empty.
TEST_F(LibraryWindowSearchTest, TheConditionsNarrowTheHitsWhileOpen)
{
    m_prompts.m_messages.clear();
    EXPECT_EQ(Search(QString()), QStringList{});
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);  // no name, no condition
    Panel().ShowFilters(true);
    Panel().FilterPanel()->Extensions()->setText(QStringLiteral("doc"));
    Panel().FilterPanel()->SizeMore()->setText(QStringLiteral("1000"));
    EXPECT_EQ(Search(QString()), (QStringList{"\\Docs\\c.doc", "\\Docs\\Old\\d.doc"}));
    Panel().FilterPanel()->SizeMore()->setText(QStringLiteral("10X"));
    m_prompts.m_messages.clear();
    Search(QStringLiteral("doc"));
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_TRUE(m_prompts.m_messages[0].m_strText.contains(QStringLiteral("10X")));
    Panel().ShowFilters(false);
    EXPECT_EQ(Search(QStringLiteral("c.doc")), QStringList{"\\Docs\\c.doc"});
}

// Each hit shows its size and date; a header click sorts by that column (ties in the
// search's order), and the current hit stays the same hit.
TEST_F(LibraryWindowSearchTest, HitsShowSizeAndDateAndSortByAnyColumn)
{
    QAbstractItemModelTester tester(&Panel().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(Search(QStringLiteral("*")).size(), 9);
    const CLibrarySearchModel& model = Panel().Model();
    EXPECT_EQ(Column(model, CLibrarySearchModel::COL_PATH),
              (QStringList{"\\", "\\a.txt", "\\Docs\\", "\\Docs\\b.doc", "\\Docs\\c.doc", "\\Docs\\C.DOC",
                           "\\Docs\\Old\\", "\\Docs\\Old\\d.doc", "\\Music\\"}));
    EXPECT_EQ(model.index(4, CLibrarySearchModel::COL_SIZE).data().toString(), QLocale().toString(2000));
    EXPECT_EQ(model.index(2, CLibrarySearchModel::COL_SIZE).data().toString(), QString());  // a folder
    EXPECT_EQ(model.index(1, CLibrarySearchModel::COL_DATE).data().toString(),
              Q(FormatFileDate(FILETIME::FromValue(FileTimeUtc(2024, 3, 5, 9, 7)))));
    QTableView* view = Panel().ResultView();
    view->setCurrentIndex(model.index(4, 0));  // c.doc
    view->horizontalHeader()->setSortIndicator(CLibrarySearchModel::COL_SIZE, Qt::DescendingOrder);
    EXPECT_EQ(Column(model, CLibrarySearchModel::COL_PATH).mid(0, 5),
              (QStringList{"\\Docs\\Old\\d.doc", "\\Docs\\c.doc", "\\Docs\\b.doc", "\\a.txt", "\\Docs\\C.DOC"}));
    EXPECT_EQ(model.HitAt(view->currentIndex().row())->m_strPath, u"\\Docs\\c.doc");
    view->horizontalHeader()->setSortIndicator(CLibrarySearchModel::COL_PATH, Qt::AscendingOrder);
    QStringList sorted = Column(model, CLibrarySearchModel::COL_PATH);
    QStringList expected = sorted;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toStdU16String() < b.toStdU16String(); });
    EXPECT_EQ(sorted, expected);
    // Opening goes by the hit in the row, not by its place in the search.
    Panel().OnOpenHit(0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Doc().GetState() == CQuorrinDoc::State::ready; }, 20000));
}

// Catalogs added after the window opened: the columns widen to their texts.
TEST_F(LibraryWindowSearchTest, TheListsColumnsFitRowsAddedLater)
{
    QTableView* list = Window().ListView();
    const QString label = QStringLiteral("catalog-with-a-long-label-2019");
    const std::string path = m_dir / (label.toStdString() + ".qdx");
    StoreExampleCatalog(path);
    m_prompts.m_strOpenAnswer = QString::fromStdString(path);
    Window().OnAdd();
    ASSERT_EQ(Column(Window().Model(), CLibraryModel::COL_LABEL), (QStringList{"Disk A", label}));
    const int needed = list->fontMetrics().horizontalAdvance(label);
    EXPECT_GE(list->columnWidth(CLibraryModel::COL_LABEL), needed);
}

// 追加... with several files: each is added, one that is no catalog is said, the added are
// selected.
TEST_F(LibraryWindowSearchTest, AddTakesSeveralFilesAtOnce)
{
    const std::string second = m_dir / "second.qdx", third = m_dir / "third.qdx", bad = m_dir / "notes.qdx";
    StoreExampleCatalog(second);
    StoreExampleCatalog(third);
    WriteFileBytes(bad, "12345");
    m_prompts.m_messages.clear();
    m_prompts.m_openFilesAnswer = {QString::fromStdString(second), QString::fromStdString(bad),
                                   QString::fromStdString(third)};
    Window().OnAdd();
    EXPECT_EQ(Column(Window().Model(), CLibraryModel::COL_LABEL), (QStringList{"Disk A", "second", "third"}));
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(Window().ListView()->selectionModel()->selectedRows().size(), 2);
}

}  // namespace
