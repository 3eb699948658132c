// The find dialog's 詳細 part, and the one promise that binds it to `qdx find`: the same
// condition values give the same hits in both.

#include "ViewerFixture.h"

#include "FindDlg.h"
#include "FindFilterPanel.h"
#include "FindStatusDlg.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "RunQdxInProcess.h"
#include "SearchCommand.h"
#include "SearchResultView.h"
#include "TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <functional>

namespace {
// Files of every kind the conditions tell apart: sizes on both sides of 1 KiB and 1 MB,
// write times in 2020 and 2024, hidden, read-only and system records (a folder too), and
// extensions in either case.
void StoreFilterCatalog(const std::string& path)
{
    CTestCatalog c;
    // Counting the top folder the catalog has nine entries. The hit counts in the table further
    // down are worked out from these lines, so a changed size, time, name or attribute changes
    // them too.
    CFolderInfo& root = c.Root();
    // Both times lie months away from the dates used as conditions, so a time zone's few hours
    // cannot move an entry across a limit.
    const uint64_t old = FileTimeUtc(2020, 6, 1, 12, 0), recent = FileTimeUtc(2024, 6, 1, 12, 0);
    c.AddFile(root, u"notes.txt", 1023, recent);
    c.AddFile(root, u"movie.MP4", 5000000, old);
    CFolderInfo& videos = c.AddFolder(root, u"videos");
    videos.m_findData.ftLastWriteTime = FILETIME::FromValue(recent);
    c.AddFile(videos, u"clip.mkv", 1000000, recent);
    // 1024 is exactly 1k: neither "more than 1k" nor "less than 1k" takes this file, while its
    // neighbours of 1023 and 1025 bytes fall on either side.
    c.AddFile(videos, u"clip.mp4", 1024, old).m_findData.dwFileAttributes = FILE_ATTRIBUTE_HIDDEN;
    c.AddFile(videos, u"big.mp4", 1025, recent).m_findData.dwFileAttributes =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    CFolderInfo& system = c.AddFolder(root, u"system");
    // The assignment replaces the attributes, so the directory bit has to be given again.
    system.m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILTER_ATTRIBUTE_SYSTEM;
    system.m_findData.ftLastWriteTime = FILETIME::FromValue(old);
    c.AddFile(system, u"page.sys", 4096, old).m_findData.dwFileAttributes = FILTER_ATTRIBUTE_SYSTEM;
    c.Store(path);
}

// The dialog's conditions as a user sets them; every field is left alone when empty.
struct CDialogValues {
    QString name = {};
    int type = CFindDlg::IDC_TYPE_BOTH;
    QString sizeMore = {}, sizeLess = {};
    QDate newer = {}, older = {};  // null: the box stays unchecked
    // Three states per attribute: checked wants it set, unchecked wants it clear, partially
    // checked does not ask. The default is therefore the last, not Qt::Unchecked, which would be a
    // condition.
    Qt::CheckState attributes[CFindFilterPanel::ATTRIBUTE_COUNT] = {Qt::PartiallyChecked, Qt::PartiallyChecked,
                                                                    Qt::PartiallyChecked, Qt::PartiallyChecked};
    QString extensions = {};
};

// Expects a dialog whose 詳細 part is closed. The button toggles, so a second call on the same
// dialog would close the part, and conditions in a closed part do not count.
void SetDialog(CFindDlg& dlg, const CDialogValues& v)
{
    dlg.NameEdit()->setText(v.name);
    dlg.Radio(v.type)->setChecked(true);
    dlg.Radio(CFindDlg::IDC_SCOPE_ALL)->setChecked(true);
    dlg.findChild<QPushButton*>(QString::number(CFindFilterPanel::IDC_FILTER_TOGGLE))->click();
    CFindFilterPanel& p = *dlg.FilterPanel();
    p.SizeMore()->setText(v.sizeMore);
    p.SizeLess()->setText(v.sizeLess);
    // The check box alone decides whether the date counts; with a null date the date field keeps
    // whatever it showed.
    p.NewerOn()->setChecked(!v.newer.isNull());
    if (!v.newer.isNull())
        p.Newer()->setDate(v.newer);
    p.OlderOn()->setChecked(!v.older.isNull());
    if (!v.older.isNull())
        p.Older()->setDate(v.older);
    for (int i = 0; i < CFindFilterPanel::ATTRIBUTE_COUNT; ++i)
        p.Attribute(i)->setCheckState(v.attributes[i]);
    p.Extensions()->setText(v.extensions);
}
}  // namespace

class FindFilterTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        // Settings stored by an earlier test must not decide how the dialog starts here.
        QSettings().clear();
        m_strCatalog = m_dir / "filters.qdx";
        StoreFilterCatalog(m_strCatalog);
    }
    std::string m_strCatalog;
};

TEST_F(FindFilterTest, ThePartOpensBlankAndCountsOnlyWhileOpen)
{
    CFindDlg dlg(m_prompts);
    dlg.show();
    auto* toggle = dlg.findChild<QPushButton*>(QString::number(CFindFilterPanel::IDC_FILTER_TOGGLE));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "詳細 >>");
    EXPECT_FALSE(dlg.FilterPanel()->isVisible());
    const int closedHeight = dlg.height();
    toggle->click();
    EXPECT_EQ(toggle->text(), "<< 詳細");
    EXPECT_TRUE(dlg.FilterPanel()->isVisible());
    EXPECT_GT(dlg.height(), closedHeight);
    EXPECT_EQ(dlg.FilterPanel()->Attribute(0)->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(dlg.FilterPanel()->Newer()->isEnabled());
    // A condition typed, then the part closed again: it no longer counts.
    dlg.FilterPanel()->Extensions()->setText("mp4");
    toggle->click();
    EXPECT_EQ(dlg.height(), closedHeight);
    // A name is needed for the dialog to be accepted at all: with the part closed there is no
    // condition left to excuse an empty one.
    dlg.NameEdit()->setText("clip");
    dlg.OnSearchButton();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The extension field still holds "mp4", so an empty filter shows that closing the part, not
    // clearing the field, drops the condition.
    EXPECT_TRUE(dlg.m_filter.IsEmpty());
}

TEST_F(FindFilterTest, AnEmptyNameIsTakenWithAConditionAndABadValueKeepsTheDialog)
{
    CFindDlg dlg(m_prompts);
    dlg.show();
    // The name is empty as well, yet the single message is about the size: a malformed condition
    // is reported ahead of the missing name.
    SetDialog(dlg, {.sizeMore = "10X"});
    dlg.OnSearchButton();
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_TRUE(m_prompts.Texts()[0].startsWith("サイズの指定が正しくありません: 10X\n"))
        << m_prompts.Texts()[0].toStdString();
    EXPECT_TRUE(dlg.isVisible());
    dlg.FilterPanel()->SizeMore()->setText("");
    // The messages pile up in m_prompts, so each refusal is read at the next index: 0 for the
    // size, 1 for the extension, 2 for the name.
    dlg.FilterPanel()->Extensions()->setText("*");
    dlg.OnSearchButton();
    EXPECT_TRUE(m_prompts.Texts()[1].startsWith("拡張子の指定が正しくありません: *"));
    EXPECT_TRUE(dlg.isVisible());
    // Nothing typed at all: the old refusal of an empty name.
    dlg.FilterPanel()->Extensions()->setText("");
    dlg.OnSearchButton();
    EXPECT_EQ(m_prompts.Texts()[2], "検索対象が空欄です");
    EXPECT_TRUE(dlg.isVisible());
    // Blanks around the entry and its leading dot are dropped, but the case stays as typed: " .MP4
    // " becomes "MP4".
    dlg.FilterPanel()->Extensions()->setText(" .MP4 ");
    dlg.OnSearchButton();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strSearchText, u"");
    EXPECT_EQ(dlg.m_filter.Extensions(), std::vector<std::u16string>{u"MP4"});
}

// The one promise between the two front ends: for each row, the viewer's search through
// the dialog and `qdx find` with the same values (both of its readings) list the same hits
// in the same order.
TEST_F(FindFilterTest, TheDialogAndQdxGiveTheSameHitsForTheSameValues)
{
    // The viewer searches the tree loaded here, while qdx gets the path of the same file.
    Load(m_strCatalog);
    const Qt::CheckState any = Qt::PartiallyChecked, with = Qt::Checked, without = Qt::Unchecked;
    struct Case {
        CDialogValues dialog;
        std::vector<std::string> qdx;
        size_t hits;
    };
    // Size limits are strict, with 1k = 1024 and 1MB = 1,000,000: the third row takes 1024, 1025
    // and 4096 but neither 1023 nor 1,000,000, and no folder. Names heed case, extensions do not:
    // "mp4" as a name with +1k finds only big.mp4, whereas the extensions mp4 and MKV find
    // movie.MP4 too. The nine entries split into 4 newer and 5 older, the top folder among the
    // older. The folders row finds nothing because videos is too new and "system" has no "i".
    const Case cases[] = {
        {{.name = "clip", .sizeMore = "1k"}, {"clip", "--size", "+1k"}, 1},
        {{.name = "mp4", .sizeMore = "1k"}, {"mp4", "--size", "+1k"}, 1},
        {{.sizeMore = "1023", .sizeLess = "1MB"}, {"", "--size", "+1023", "--size", "-1MB"}, 3},
        {{.sizeLess = "1k"}, {"--size", "-1k"}, 1},
        {{.newer = QDate(2024, 1, 1)}, {"--newer", "2024-01-01"}, 4},
        {{.older = QDate(2024, 1, 1)}, {"--older", "2024-01-01"}, 5},
        {{.name = "i", .type = CFindDlg::IDC_TYPE_FOLDERS, .older = QDate(2024, 1, 1)},
         {"i", "--type", "folders", "--older", "2024-01-01"},
         0},
        {{.attributes = {with, without, any, any}}, {"--attr", "hidden,-readonly"}, 2},
        {{.attributes = {any, any, with, any}}, {"--attr", "system"}, 2},
        {{.attributes = {without, any, without, any}}, {"--attr", "-hidden,-system"}, 5},
        {{.extensions = "mp4, MKV"}, {"--ext", "mp4,MKV"}, 4},
        {{.name = "i",
          .type = CFindDlg::IDC_TYPE_FILES,
          .newer = QDate(2020, 1, 1),
          .older = QDate(2024, 12, 31),
          .attributes = {without, any, any, any},
          .extensions = "mkv;txt"},
         {"i", "--type", "files", "--newer", "2020-01-01", "--older", "2024-12-31", "--attr", "-hidden", "--ext",
          "mkv;txt"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        // The dialog is answered from inside the command. The row is captured by reference, which
        // holds because its search ends within this turn of the loop.
        m_pApp->SetTestOptions({.m_runFindDlg = [&](CFindDlg& dlg) {
            SetDialog(dlg, c.dialog);
            dlg.OnSearchButton();
            return dlg.result();
        }});
        QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_pApp->Search().StatusDlg().isVisible(); }, 20000));
        // The progress dialog took the activation; the main window needs it back for the next
        // row's Ctrl+F.
        QApplication::setActiveWindow(&Frame());
        // A value the dialog refuses would leave the previous row's hits in the view, so stop here
        // with the message instead of comparing stale rows.
        ASSERT_TRUE(m_prompts.m_messages.empty()) << m_prompts.Texts()[0].toStdString();
        std::string viewer;
        const QAbstractItemModel& rows = *Frame().SearchView()->model();
        // Column 0 holds the path. One path per line is the form qdx prints, so the two texts can
        // be compared whole, order included.
        for (int row = 0; row < rows.rowCount(); ++row)
            viewer += rows.index(row, 0).data().toString().toStdString() + "\n";
        std::vector<std::string> args = {"find", m_strCatalog};
        args.insert(args.end(), c.qdx.begin(), c.qdx.end());
        for (const QdxReading reading : {QdxReading::streaming, QdxReading::tree}) {
            const Outcome o = Qdx(args, reading);
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(o.out, viewer);
        }
        // Agreement alone is not enough: both sides could ignore a condition and still match. The
        // fixed count rules that out.
        EXPECT_EQ(size_t(rows.rowCount()), c.hits) << viewer;
    }
}
