#pragma once
// The recent-file list: up to four paths, newest first, kept in the profile section
// "Recent File List" as "File1" .. "File4" and written whenever it changes.

#include <QString>
#include <QStringList>

class CRecentFileList {
public:
    explicit CRecentFileList(int size = 4);

    void ReadList();
    void WriteList() const;
    // Puts path first (removing an earlier entry of the same path) and writes the list.
    void Add(const QString& path);
    void Remove(int index);

    int GetSize() const { return m_nSize; }
    const QStringList& Paths() const { return m_paths; }
    // The menu text of entry index: "&1 name" with the path shortened to its file name
    // when it is longer than fits a menu.
    QString MenuText(int index) const;

private:
    int m_nSize;
    QStringList m_paths;
};
