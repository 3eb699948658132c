#pragma once
// Paths as the file system knows them (bytes) and as Qt shows them (text). Qt decodes a
// name as UTF-8 and puts U+FFFD in place of every byte that is not, so text alone cannot
// always give the bytes back: a path from the command line stays bytes, and text from a
// file dialog or a dropped URL goes back to bytes only where that is certain.

#include <QString>

#include <string>

class QUrl;

// The bytes of a path chosen in a file dialog. Text without U+FFFD is exact. A name with
// U+FFFD stands for the one entry of its folder that shows the same way; false when there
// is none or more than one, for then the text does not tell which file was meant.
bool PickedPathBytes(const QString& path, std::string& bytes);
// The bytes of a local file URL, percent-encoded bytes as they are. False for any other
// URL.
bool LocalFileBytes(const QUrl& url, std::string& bytes);
// A path for the user to read (U+FFFD for bytes that are not UTF-8).
QString DisplayPath(const std::string& bytes);
// The line below the refusal of a file that is no regular file, with its path and what it
// is: "\n/media/a.qdx: フォルダです" (or "通常のファイルではありません"). mode: its stat's.
QString NotRegularFileLine(const std::string& bytes, unsigned mode);
// True when DisplayPath(bytes) turns back into bytes unchanged.
bool HasExactText(const std::string& bytes);
