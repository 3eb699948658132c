#include "EntryIcons.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>

namespace {
QIcon StyleIcon(QStyle::StandardPixmap which)
{
    if (auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return pApp->style()->standardIcon(which);
    return QIcon();
}

QIcon ThemeIcon(const QString& name)
{
    return !name.isEmpty() && QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon();
}

// A MIME look-up by name costs tens of microseconds (the glob lists are walked under a
// lock), too much for every row of a long list. Almost every glob is "*.something", which
// only sees the name from its first dot on, so that tail is the cache key. Names that one
// of the few other globs (Makefile, README*, *~, ...) may match are looked up on their own.
class CFileIconCache {
public:
    QIcon Folder()
    {
        Refresh();
        if (m_folder.isNull())
            m_folder = ThemeIcon(QStringLiteral("folder"));
        if (m_folder.isNull())
            m_folder = StyleIcon(QStyle::SP_DirIcon);
        return m_folder;
    }

    QIcon File(const QString& name)
    {
        Refresh();
        if (m_otherGlobs.match(name).hasMatch())
            return TypeIcon(m_db.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString tail = dot < 0 ? QString() : name.mid(dot);
        auto it = m_byTail.constFind(tail);
        if (it == m_byTail.constEnd())
            it = m_byTail.insert(tail, TypeIcon(m_db.mimeTypeForFile(name, QMimeDatabase::MatchExtension)));
        return *it;
    }

private:
    // The theme may change under a running program (and does in tests): start again then.
    void Refresh()
    {
        if (m_bGlobsRead && m_strTheme == QIcon::themeName() && m_searchPaths == QIcon::themeSearchPaths())
            return;
        m_strTheme = QIcon::themeName();
        m_searchPaths = QIcon::themeSearchPaths();
        m_byTail.clear();
        m_byType.clear();
        m_folder = QIcon();
        m_generic = QIcon();
        if (!m_bGlobsRead) {
            m_bGlobsRead = true;
            ReadOtherGlobs();
        }
    }

    void ReadOtherGlobs()
    {
        QStringList alternatives;
        for (const QMimeType& type : m_db.allMimeTypes())
            for (const QString& glob : type.globPatterns())
                if (!glob.startsWith(QStringLiteral("*.")))
                    alternatives << QStringLiteral("(?:%1)").arg(QRegularExpression::wildcardToRegularExpression(glob));
        // Matched without regard to case, so that a glob of either case sends its names to
        // their own look-up; never matching when there are none.
        m_otherGlobs.setPattern(alternatives.isEmpty() ? QStringLiteral("(?!)") : alternatives.join(QLatin1Char('|')));
        m_otherGlobs.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        m_otherGlobs.optimize();
    }

    QIcon Generic()
    {
        if (m_generic.isNull())
            m_generic = ThemeIcon(QStringLiteral("text-x-generic"));
        if (m_generic.isNull())
            m_generic = StyleIcon(QStyle::SP_FileIcon);
        return m_generic;
    }

    QIcon TypeIcon(const QMimeType& type)
    {
        auto it = m_byType.constFind(type.name());
        if (it != m_byType.constEnd())
            return *it;
        QIcon icon;
        if (!type.isDefault()) {
            icon = ThemeIcon(type.iconName());
            if (icon.isNull())
                icon = ThemeIcon(type.genericIconName());
        }
        if (icon.isNull())
            icon = Generic();
        m_byType.insert(type.name(), icon);
        return icon;
    }

    QMimeDatabase m_db;
    bool m_bGlobsRead = false;
    QRegularExpression m_otherGlobs;  // the globs that are not "*.something"
    QString m_strTheme;
    QStringList m_searchPaths;
    QHash<QString, QIcon> m_byTail;  // the name from its first dot on (empty: no dot)
    QHash<QString, QIcon> m_byType;  // MIME type name
    QIcon m_folder;
    QIcon m_generic;
};

CFileIconCache& Cache()
{
    static CFileIconCache cache;
    return cache;
}
}  // namespace

QIcon FolderIcon() { return Cache().Folder(); }

QIcon FileIcon(const QString& name) { return Cache().File(name); }
