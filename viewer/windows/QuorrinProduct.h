#pragma once
// Who the viewer is: product name and version for the About dialog, and the icon.

#include <QIcon>
#include <QString>

namespace QuorrinProduct {
// Product name and version compiled in from the CMake project version.
QString ProductName();
int VersionMajor();
int VersionMinor();

// Icon 128: the application icon, drawn at the usual sizes. Needs a QGuiApplication.
QIcon AppIcon();
}  // namespace QuorrinProduct
