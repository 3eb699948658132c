/*
 * Converts between path bytes and shown text. Bytes and DisplayPath use Qt's file name coding,
 * which loses bytes that are not UTF-8; PickedPathBytes gets them back by reading folders,
 * LocalFileBytes by decoding the URL itself. HasExactText tells whether the round trip keeps a
 * path.
 */
#include "NativePath.h"

#include "RegularFile.h"
#include "SystemErrorText.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <dirent.h>

#include <memory>
#include <vector>

namespace {
std::string Bytes(const QString& text)
{
    const QByteArray encoded = QFile::encodeName(text);
    return std::string(encoded.constData(), size_t(encoded.size()));
}

// The entries of folder whose shown name is name.
std::vector<std::string> EntriesShownAs(const std::string& folder, const QString& name)
{
    std::vector<std::string> found;
    // An empty folder means the first part of a relative path is sought, hence the current folder.
    // A folder that cannot be opened gives no entries, the same as no match.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string bytes = entry->d_name;
        if (DisplayPath(bytes) == name)
            found.push_back(bytes);
    }
    return found;
}
}  // namespace

bool PickedPathBytes(const QString& path, std::string& bytes)
{
    if (!path.contains(QChar::ReplacementCharacter)) {
        bytes = Bytes(path);
        return true;
    }
    std::string resolved;
    const QStringList parts = path.split(QLatin1Char('/'));
    // Writing ? for U+FFFD, /m/a?.qdx splits into an empty part, m and a?.qdx; resolved grows to
    // /m/, and that folder is searched. The parts before are real bytes by then, so a folder may
    // have such a name too.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            resolved += '/';
        if (!parts[i].contains(QChar::ReplacementCharacter)) {
            resolved += Bytes(parts[i]);
            continue;
        }
        const std::vector<std::string> entries = EntriesShownAs(resolved, parts[i]);
        if (entries.size() != 1)
            return false;
        resolved += entries.front();
    }
    bytes = std::move(resolved);
    return true;
}

bool LocalFileBytes(const QUrl& url, std::string& bytes)
{
    if (!url.isLocalFile())
        return false;
    // With a host, toLocalFile() gives the //host/path form; the path part alone would lose the
    // host.
    if (!url.host().isEmpty()) {
        bytes = Bytes(url.toLocalFile());
        return true;
    }
    // The encoded path still holds the bytes that toLocalFile() would turn into U+FFFD.
    const QByteArray decoded = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    bytes.assign(decoded.constData(), size_t(decoded.size()));
    return !bytes.empty();
}

QString DisplayPath(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QString NotRegularFileLine(const std::string& bytes, unsigned mode)
{
    return QStringLiteral("\n%1: %2")
        .arg(DisplayPath(bytes), QString::fromStdString(SystemErrorText(NotRegularFileError(mode_t(mode)))));
}

bool HasExactText(const std::string& bytes) { return Bytes(DisplayPath(bytes)) == bytes; }
