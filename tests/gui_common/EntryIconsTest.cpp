// The entries' icons: from the desktop theme by the name's MIME type, never from the disk,
// the same answer whatever order the names come in, and the style's icons without a theme.

#include "EntryIcons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStyle>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {
const char* const THEME = "entrytest";

// A small icon theme in a temporary folder, the only folder searched: the icons a test
// expects are there, all others are not.
class EntryIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldTheme = QIcon::themeName();
        m_oldPaths = QIcon::themeSearchPaths();
        const QString theme = m_dir.filePath(QString::fromLatin1(THEME));
        ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/16x16")));
        QFile index(theme + QStringLiteral("/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=entrytest\nDirectories=16x16\n\n[16x16]\nSize=16\nType=Fixed\n");
        index.close();
        int shade = 0;
        for (const char* name : {"folder", "text-x-generic", "image-png", "image-x-generic", "application-pdf",
                                 "application-x-compressed-tar", "application-gzip", "text-x-csrc", "text-x-c++src"}) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(QColor(shade, 255 - shade, 128));
            shade += 25;
            ASSERT_TRUE(image.save(theme + QStringLiteral("/16x16/%1.png").arg(QLatin1String(name))));
        }
        QIcon::setThemeSearchPaths({m_dir.path()});
        QIcon::setThemeName(QString::fromLatin1(THEME));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_oldPaths);
        QIcon::setThemeName(m_oldTheme);
    }

    static QImage Image(const QIcon& icon)
    {
        return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    QTemporaryDir m_dir;
    QString m_oldTheme;
    QStringList m_oldPaths;
};

// Name → the theme icon it gets: its type's own icon, else the type's generic icon, else
// the generic file icon. Case matters where the types say so (.c and .C), and a longer
// extension wins (.tar.gz over .gz).
const std::vector<std::pair<const char*, const char*>> kExpected = {
    {"photo.png", "image-png"},
    {"photo.jpg", "image-x-generic"},
    {"report.pdf", "application-pdf"},
    {"backup.tar.gz", "application-x-compressed-tar"},
    {"single.gz", "application-gzip"},
    {"main.c", "text-x-csrc"},
    {"main.C", "text-x-c++src"},
    {"two.dots.png", "image-png"},
    {"notes.zzz-unknown", "text-x-generic"},
    {"no-extension", "text-x-generic"},
    {"Makefile", "text-x-generic"},
    {"README", "text-x-generic"},
    {"edited.png~", "text-x-generic"},
    {".hidden", "text-x-generic"},
};
}  // namespace

TEST_F(EntryIconsTest, IconsComeFromTheThemeByTheNamesType)
{
    EXPECT_EQ(FolderIcon().name(), QStringLiteral("folder"));
    for (const auto& [name, icon] : kExpected)
        EXPECT_EQ(FileIcon(QString::fromUtf8(name)).name(), QString::fromLatin1(icon)) << name;
    // Different types really look different, not only by name.
    EXPECT_NE(Image(FileIcon(QStringLiteral("a.png"))), Image(FileIcon(QStringLiteral("a.pdf"))));
    EXPECT_NE(Image(FolderIcon()), Image(FileIcon(QStringLiteral("a.zzz"))));
}

TEST_F(EntryIconsTest, OnlyTheNameCountsNeverWhatIsOnTheDisk)
{
    // In a folder where "archive.pdf" is a folder and "real.png" holds a PDF, the names
    // decide; names of files that do not exist get their icons as well.
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("work/archive.pdf"))));
    QFile pdf(m_dir.filePath(QStringLiteral("work/real.png")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    ASSERT_TRUE(QDir::setCurrent(m_dir.filePath(QStringLiteral("work"))));
    EXPECT_EQ(FileIcon(QStringLiteral("archive.pdf")).name(), QStringLiteral("application-pdf"));
    EXPECT_EQ(FileIcon(QStringLiteral("real.png")).name(), QStringLiteral("image-png"));
    EXPECT_EQ(FileIcon(QStringLiteral("missing.pdf")).name(), QStringLiteral("application-pdf"));
    EXPECT_EQ(FileIcon(m_dir.filePath(QStringLiteral("work/archive.pdf"))).name(), QStringLiteral("application-pdf"));
    QDir::setCurrent(oldCurrent);
}

TEST_F(EntryIconsTest, CachedAnswersDoNotDependOnTheOrderOfTheNames)
{
    std::vector<std::pair<QString, QString>> forward, backward;
    for (const auto& [name, icon] : kExpected)
        forward.push_back({QString::fromUtf8(name), FileIcon(QString::fromUtf8(name)).name()});
    // Another theme and back: the cache starts again, and the names come in reverse.
    QIcon::setThemeName(QStringLiteral("other"));
    FileIcon(QStringLiteral("x.png"));
    QIcon::setThemeName(QString::fromLatin1(THEME));
    for (auto it = kExpected.rbegin(); it != kExpected.rend(); ++it)
        backward.insert(backward.begin(),
                        {QString::fromUtf8(it->first), FileIcon(QString::fromUtf8(it->first)).name()});
    EXPECT_EQ(forward, backward);
    // Many names with one extension share one icon.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(FileIcon(QStringLiteral("shot%1.png").arg(i)).name(), QStringLiteral("image-png")) << i;
}

TEST_F(EntryIconsTest, WithoutThemeIconsTheStylesIconsAreUsed)
{
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    QStyle* pStyle = QApplication::style();
    const QImage folder = Image(pStyle->standardIcon(QStyle::SP_DirIcon));
    const QImage file = Image(pStyle->standardIcon(QStyle::SP_FileIcon));
    ASSERT_FALSE(folder.isNull());
    ASSERT_NE(folder, file);
    EXPECT_EQ(Image(FolderIcon()), folder);
    for (const char* name : {"photo.png", "report.pdf", "notes.zzz-unknown", "Makefile", "no-extension"})
        EXPECT_EQ(Image(FileIcon(QString::fromUtf8(name))), file) << name;
}
