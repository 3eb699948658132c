/*
 * Holds the steps the question windows have in common, as free functions that keep no state
 * between calls. Before a search they turn library entries into catalogs to ask and find or make
 * the entry for the open file; afterwards they name the catalogs that failed and write the answer
 * to a file. Problems refer to catalogs by index, so the list passed to ProblemLines must be in
 * the order it was asked in.
 */
#include "DuplicateScope.h"

#include "CommandIds.h"
#include "FolderLabel.h"
#include "NativePath.h"
#include "SearchFilter.h"
#include "ViewerProfile.h"
#include "ViewerPrompts.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QStringList>

#include <sys/stat.h>

std::vector<CKeyCatalog> KeyCatalogsOf(const std::vector<CLibraryCatalog>& catalogs)
{
    std::vector<CKeyCatalog> keys;
    keys.reserve(catalogs.size());
    // Skips no entry, so index i here is entry i of the library.
    for (const CLibraryCatalog& c : catalogs)
        keys.push_back({c.m_strPath, c.m_strLabel});
    return keys;
}

int FindSameCatalog(const std::vector<CKeyCatalog>& catalogs, const std::string& path)
{
    // Equal paths are looked for in the whole list first. That needs no file access and finds an
    // entry even when its file is gone.
    for (size_t i = 0; i < catalogs.size(); ++i)
        if (catalogs[i].m_strPath == path)
            return int(i);
    // Opened by another name (a relative path, a link): the same file all the same.
    struct stat own;
    // Without the file there is nothing to compare, so it counts as not in the list.
    if (::stat(path.c_str(), &own) != 0)
        return -1;
    for (size_t i = 0; i < catalogs.size(); ++i) {
        struct stat st;
        // Inode numbers are unique only within one file system, so the device must match too. stat
        // follows symbolic links, so a link matches its target; an entry whose file is missing is
        // passed over.
        if (::stat(catalogs[i].m_strPath.c_str(), &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino)
            return int(i);
    }
    return -1;
}

CKeyCatalog OpenCatalogKey(const std::string& path)
{
    QString name = QFileInfo(DisplayPath(path)).fileName();
    // "Disk1.QDX" is labelled "Disk1", while "Disk1.bak" keeps its whole name. Only the label is
    // shortened; the path stays as given.
    if (name.endsWith(QStringLiteral(".qdx"), Qt::CaseInsensitive))
        name.chop(4);
    return {path, name.toStdU16String()};
}

bool ParseMinimumSize(const QString& text, uint64_t& bytes)
{
    if (text.trimmed().isEmpty()) {
        bytes = 1;
        return true;
    }
    // The find dialog's parser, so "10M" means here what it means there; a sign belongs to
    // its more-than and less-than fields, not to a minimum.
    SizeRelation relation = SizeRelation::exactly;
    // Parsed into a local, so a refused text leaves the caller's bytes untouched.
    uint64_t parsed = 0;
    if (!ParseSizeBound(text.toStdU16String(), relation, parsed) || relation != SizeRelation::exactly)
        return false;
    bytes = parsed;
    return true;
}

QString MinimumSizeError(const QString& text)
{
    return QStringLiteral(
               "最小サイズの指定が正しくありません: %1\n"
               "4096、100k、10M、2G のように、数字と単位 (k, M, G, T または kB, MB, GB, TB) で指定してください。")
        .arg(text);
}

QString ProblemLines(const CCatalogTaken& taken, const std::vector<CKeyCatalog>& catalogs)
{
    QStringList lines;
    for (const CKeyProblem& problem : taken.m_problems) {
        // An index outside the list gives an empty label, so the reason is still shown.
        const QString label = problem.m_catalog < catalogs.size()
                                  ? QString::fromStdU16String(catalogs[problem.m_catalog].m_strLabel)
                                  : QString();
        lines << QStringLiteral("%1: %2").arg(label, QString::fromStdU16String(problem.m_strMessage));
    }
    return lines.join(QLatin1Char('\n'));
}

void RestoreWindowSize(QWidget& window, const QString& section, QSize defaultSize)
{
    QSize size(CViewerProfile::GetInt(section, QStringLiteral("width"), defaultSize.width()),
               CViewerProfile::GetInt(section, QStringLiteral("height"), defaultSize.height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Room for the frame the window manager puts around it.
        const QRect area = screen->availableGeometry();
        // Two text lines are kept free each way: with a font 20 pixels high, an area of 1920 by
        // 1040 allows at most 1880 by 1000.
        const int frame = window.fontMetrics().height() * 2;
        size = size.boundedTo(QSize(area.width() - frame, area.height() - frame));
    }
    // Keeps the size at 1 by 1 or more when the stored value or the room on the screen is zero or
    // negative.
    window.resize(size.expandedTo(QSize(1, 1)));
}

void SaveWindowSize(const QWidget& window, const QString& section)
{
    // These leave out the window frame, as resize does, so saving and restoring doesn't make the
    // window grow each time.
    CViewerProfile::WriteInt(section, QStringLiteral("width"), window.width());
    CViewerProfile::WriteInt(section, QStringLiteral("height"), window.height());
}

void ExportAnswer(QWidget& window, IViewerPrompts& prompts, ExportEncoding encoding,
                  const std::vector<CKeyCatalog>& asked,
                  const std::function<void(const std::function<void(const std::u16string&)>&)>& forEachLine)
{
    QString path;
    // A cancelled file dialog ends the export with no message.
    if (!prompts.PickSaveFile(&window, path))
        return;
    // The catalogs' own paths go to the writer as files it must not overwrite.
    std::vector<std::string> sources;
    sources.reserve(asked.size());
    for (const CKeyCatalog& c : asked)
        sources.push_back(c.m_strPath);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CExportReport report = ExportToFile(
        path.toStdString(), encoding,
        [&](CExportFile& file) {
            // Lines arrive without an ending; each gets its CR LF here, whichever encoding is
            // chosen.
            forEachLine([&](const std::u16string& line) { WriteExportLine(file, line + u"\r\n", encoding); });
        },
        sources);
    // Each override cursor needs its own restore; done before the message box, so the wait cursor
    // is gone while the user reads it.
    QApplication::restoreOverrideCursor();
    prompts.MessageBox(&window, QString::fromStdU16String(std::u16string(APP_TITLE)),
                       QString::fromStdU16String(report.m_strMessage), IViewerPrompts::Icon::ICON_NONE);
}

QString Grouped(uint64_t value) { return QString::fromStdU16String(FormatWithCommas(value)); }
