/*
 * Holds the recent paths in memory and mirrors them to the profile. ReadList replaces the list
 * with the stored entries; Add and Remove change it and write every slot back. ReadList has to
 * come first, since an Add to the still empty list would overwrite what was stored.
 */
#include "RecentFileList.h"

#include "ViewerProfile.h"

#include <QFileInfo>

namespace {
const QString SECTION = QStringLiteral("Recent File List");
QString Entry(int i) { return QStringLiteral("File%1").arg(i + 1); }
}  // namespace

CRecentFileList::CRecentFileList(int size) : m_nSize(size) {}

void CRecentFileList::ReadList()
{
    m_paths.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const QString path = CViewerProfile::GetString(SECTION, Entry(i));
        if (!path.isEmpty())
            m_paths << path;
    }
}

void CRecentFileList::WriteList() const
{
    for (int i = 0; i < m_nSize; ++i) {
        // Slots beyond the list are deleted; otherwise paths dropped from a shortened list would
        // return at the next ReadList.
        if (i < m_paths.size())
            CViewerProfile::WriteString(SECTION, Entry(i), m_paths[i]);
        else
            CViewerProfile::Remove(SECTION, Entry(i));
    }
}

void CRecentFileList::Add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_paths.removeAll(absolute);
    m_paths.prepend(absolute);
    while (m_paths.size() > m_nSize)
        m_paths.removeLast();
    WriteList();
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_paths.size())
        return;
    m_paths.removeAt(index);
    WriteList();
}

QString CRecentFileList::MenuText(int index) const
{
    QString shown = m_paths.value(index);
    if (shown.size() > 60)
        shown = QStringLiteral(".../") + QFileInfo(shown).fileName();
    // A single "&" would mark a shortcut key, so "a&b" becomes "a&&b".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}
