#pragma once
// The files a desktop takes the programs' icons from: a PNG for every size of the hicolor
// theme and one SVG, all drawn by the icon itself (QIcon::paint), so they look like the
// window's icon. Made once at build time by a small generator; never at run time.

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>

// The sizes installed under hicolor/<size>x<size>/apps.
QList<int> AppIconFileSizes();

// The icon as an SVG document of size x size: every path, rectangle, ellipse and line that
// QIcon::paint draws, with its pen and brush colour. Pictures drawn as pixmaps are left out.
QByteArray AppIconSvg(const QIcon& icon, int size);

// Writes folder/<size>x<size>/apps/<name>.png for every size and
// folder/scalable/apps/<name>.svg. False, with the file and the reason in error, on failure.
bool WriteAppIconFiles(const QIcon& icon, const QString& name, const QString& folder, QString& error);
