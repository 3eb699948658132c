#pragma once
// The programs' icon 128: the same folder, each program with its own picture in front of it.

#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

// Draws a program's picture over the folder; u is one sixteenth of the icon's size.
using AppIconOverlay = std::function<void(QPainter& painter, qreal u)>;

// The icon at 16, 24, 32, 48, 64 and 128 pixels: the folder in folderBox (left, top, width,
// height in sixteenths of the size), then overlay. Other sizes are painted when asked for,
// and QIcon::paint draws the same picture as lines and areas (so into a vector file too).
// Needs a QGuiApplication.
QIcon PaintAppIcon(const QRectF& folderBox, const AppIconOverlay& overlay);
