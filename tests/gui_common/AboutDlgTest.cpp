// Dialog 100 for each program: its texts, the controls under their ids, the template's size.

#include "AboutDlg.h"
#include "AppIcon.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
struct CAboutCase {
    const char* m_szProduct;
    int m_nMajor;
    int m_nMinor;
    const char* m_szTitle;
    const char* m_szVersion;
};

// The minor number 10 shows that the version is two whole numbers joined by a dot: 2.10 must not
// shrink to 2.1.
const CAboutCase ABOUT_CASES[] = {
    {"Brindlet", 1, 3, "Brindlet について", "Brindlet、バージョン 1.3"},
    {"Quorrin", 1, 3, "Quorrin について", "Quorrin、バージョン 1.3"},
    {"Quorrin", 2, 10, "Quorrin について", "Quorrin、バージョン 2.10"},
};
}  // namespace

TEST(AboutDlg, ShowsTheGivenProductVersionAndIcon)
{
    // The overlay paints nothing, because only the size of the icon shown in the dialog is
    // checked.
    const QIcon icon = PaintAppIcon(QRectF(1, 2, 13, 9), [](QPainter&, qreal) {});
    for (const CAboutCase& c : ABOUT_CASES) {
        SCOPED_TRACE(c.m_szVersion);
        CAboutDlg dialog(QString::fromUtf8(c.m_szProduct), c.m_nMajor, c.m_nMinor, icon);
        EXPECT_EQ(dialog.objectName(), QString::number(CAboutDlg::IDD));
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.m_szTitle));
        auto* pText = dialog.findChild<QLabel*>(QStringLiteral("version"));
        ASSERT_NE(pText, nullptr);
        EXPECT_EQ(pText->text(), QString::fromUtf8(c.m_szVersion));
        // Apart from the version label, the controls are looked up by object name, which is their
        // numeric id as decimal text.
        auto* pIcon = dialog.findChild<QLabel*>(QString::number(CAboutDlg::IDR_MAINFRAME));
        ASSERT_NE(pIcon, nullptr);
        EXPECT_EQ(pIcon->pixmap().size(), QSize(32, 32));
        auto* pOk = dialog.findChild<QPushButton*>(QString::number(CAboutDlg::IDOK));
        ASSERT_NE(pOk, nullptr);
        EXPECT_EQ(pOk->text(), QStringLiteral("OK"));
        EXPECT_TRUE(pOk->isDefault());
        // A fixed box: the template's size, not resizable.
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

        // Unlike exec(), show() returns at once, so the click can follow in the same function. The
        // click runs its handlers before it returns, so the result can be read straight away.
        // Showing the dialog first also gives the visibility check meaning, since a dialog that
        // was never shown would be invisible anyway.
        dialog.show();
        pOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    }
}
