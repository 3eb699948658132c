// The comparison's sides: the catalog saved earlier is the old side whichever of the two is
// open, the window says which is which with their times, 入れ替え swaps them, the picker
// says what it picks; and the kinds' colours read on light and dark lists.

#include "CommandIds.h"
#include "CompareCommand.h"
#include "CompareListModel.h"
#include "CompareWindow.h"
#include "DiffKindLook.h"
#include "TestTree.h"
#include "ViewerFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
constexpr time_t OLD_SAVED = 1709629620;         // 2024-03-05
constexpr time_t NEW_SAVED = OLD_SAVED + 86400;  // a day later

void SetWriteTime(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class CompareSidesTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        // The new catalog has 写真 and its file, which the old one lacks.
        testtree::StoreComparedPair(m_old, m_new, u"e.jpg");
        SetWriteTime(m_old, OLD_SAVED);
        SetWriteTime(m_new, NEW_SAVED);
    }
    CCompareWindow* RunCompare(const std::string& path)
    {
        m_prompts.m_strOpenAnswer = QString::fromStdString(path);
        EXPECT_TRUE(Route(ID_FILE_COMPARE));
        return WaitForWindow();
    }
    CCompareWindow* WaitForWindow()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pApp->Compare().IsRunning(); }, 20000));
        QTest::qWait(10);  // the queued hand-over
        return m_pApp->Compare().Window();
    }
    // The kind the folder 写真 has in the comparison: added when the new side has it.
    static QString KindOfPhotos(const CCompareWindow& window)
    {
        for (const CDiffEntry& entry : window.Entries())
            if (entry.folder && entry.path == u"\\写真\\")
                return entry.kind == DiffKind::added ? QStringLiteral("added") : QStringLiteral("removed");
        return QStringLiteral("none");
    }
    static QString Time(time_t seconds) { return SaveTimeText(timespec{seconds, 0}); }

    std::string m_old = m_dir / "old.qdx", m_new = m_dir / "new.qdx";
};
}  // namespace

TEST_F(CompareSidesTest, TheCatalogSavedEarlierIsTheOldSideInBothOrders)
{
    const struct {
        const char* what;
        bool openOld;
        bool openIsNew;
    } cases[] = {
        {"open the newer, pick the older", false, true},
        {"open the older, pick the newer", true, false},
    };
    for (const auto& c : cases) {
        Load(c.openOld ? m_old : m_new);
        CCompareWindow* window = RunCompare(c.openOld ? m_new : m_old);
        ASSERT_NE(window, nullptr) << c.what;
        EXPECT_EQ(m_prompts.m_strOpenTitle, QStringLiteral("比較するカタログを選択"));
        EXPECT_EQ(window->Sides().m_strOldName, QStringLiteral("old.qdx")) << c.what;
        EXPECT_EQ(window->Sides().m_strNewName, QStringLiteral("new.qdx")) << c.what;
        EXPECT_EQ(window->Sides().m_bOpenIsNew, c.openIsNew) << c.what;
        // 写真 came later: added, never listed as removed.
        EXPECT_EQ(KindOfPhotos(*window), QStringLiteral("added")) << c.what;
        EXPECT_EQ(window->windowTitle(),
                  QStringLiteral("カタログの比較 - old.qdx (%1) → new.qdx (%2)").arg(Time(OLD_SAVED), Time(NEW_SAVED)))
            << c.what;
        const QString open = QStringLiteral("、開いているカタログ");
        EXPECT_EQ(
            window->HeaderText(),
            QStringLiteral("比較元 (古い方%1): old.qdx (%2)    比較先 (新しい方%3): new.qdx (%4)")
                .arg(c.openIsNew ? QString() : open, Time(OLD_SAVED), c.openIsNew ? open : QString(), Time(NEW_SAVED)))
            << c.what;
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("CompareHeader"))->text(), window->HeaderText());
    }
}

TEST_F(CompareSidesTest, SwapComparesAgainWithTheSidesTheOtherWayRound)
{
    Load(m_old);
    CCompareWindow* window = RunCompare(m_new);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(KindOfPhotos(*window), QStringLiteral("added"));
    for (const bool swapped : {true, false}) {
        ASSERT_TRUE(window->SwapButton()->isEnabled());
        window->SwapButton()->click();
        window = WaitForWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(KindOfPhotos(*window), swapped ? QStringLiteral("removed") : QStringLiteral("added"));
        EXPECT_EQ(window->Sides().m_strOldName, swapped ? QStringLiteral("new.qdx") : QStringLiteral("old.qdx"));
        EXPECT_EQ(window->Sides().m_bOpenIsNew, swapped);  // the open one is old.qdx
        // Swapped against the times, the sides are no longer called older and newer.
        EXPECT_EQ(window->HeaderText(),
                  swapped ? QStringLiteral("比較元: new.qdx (%1)    比較先 (開いているカタログ): old.qdx (%2)")
                                .arg(Time(NEW_SAVED), Time(OLD_SAVED))
                          : QStringLiteral(
                                "比較元 (古い方、開いているカタログ): old.qdx (%1)    比較先 (新しい方): new.qdx (%2)")
                                .arg(Time(OLD_SAVED), Time(NEW_SAVED)));
    }
    EXPECT_EQ(m_prompts.m_nOpenPicks, 1);  // a swap picks nothing
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

// Equal times, or a time that cannot be read: the picked catalog stays the old side.
TEST(CompareSides, SameOrUnknownTimesKeepTheOpenCatalogNew)
{
    const timespec early{OLD_SAVED, 5}, later{OLD_SAVED, 6};
    EXPECT_EQ(OpenCatalogSide(early, later), TreeSide::oldSide);
    EXPECT_EQ(OpenCatalogSide(later, early), TreeSide::newSide);
    EXPECT_EQ(OpenCatalogSide(early, early), TreeSide::newSide);
    EXPECT_EQ(OpenCatalogSide(std::nullopt, early), TreeSide::newSide);
    EXPECT_EQ(OpenCatalogSide(early, std::nullopt), TreeSide::newSide);
    EXPECT_TRUE(SaveTimeText(std::nullopt).isEmpty());
}

// The fixed colours were once chosen for a white list: red on a dark one read at 2.3:1.
TEST(DiffKindColours, ReadOnTheListsBaseInFusionLightAndDark)
{
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    const struct {
        const char* what;
        QPalette palette;
    } palettes[] = {{"Fusion light", QApplication::style()->standardPalette()}, {"dark", dark}};
    for (const auto& p : palettes) {
        QApplication::setPalette(p.palette);
        QTreeView view;  // the lists' base colour
        const QColor base = view.palette().color(QPalette::Base);
        for (DiffKind kind : {DiffKind::added, DiffKind::removed, DiffKind::changed, DiffKind::moved}) {
            const QColor text = DiffKindColor(kind);
            EXPECT_GE(ContrastRatio(text, base), MIN_TEXT_CONTRAST)
                << p.what << " " << DiffKindText(kind).toStdString();
        }
        // The kinds stay apart from each other.
        EXPECT_NE(DiffKindColor(DiffKind::added), DiffKindColor(DiffKind::removed)) << p.what;
        EXPECT_NE(DiffKindColor(DiffKind::changed), DiffKindColor(DiffKind::moved)) << p.what;
    }
    // Known ratios: black on white 21, a colour on itself 1.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-6);
    EXPECT_NEAR(ContrastRatio(QColor(42, 42, 42), QColor(42, 42, 42)), 1.0, 1e-6);
    QApplication::setPalette(paletteBefore);
    QApplication::setStyle(QStyleFactory::create(styleBefore));
}
