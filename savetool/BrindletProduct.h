#pragma once
// Who the save tool is: product name and version, the icon, the profile's names and the
// caption of its message boxes. The application object, the dialogs and the tests all ask
// here, so none of them needs another.

#include <QIcon>
#include <QString>

namespace BrindletProduct {
inline constexpr const char* PROFILE_ORGANIZATION = "Quorrin";
inline constexpr const char* PROFILE_APPLICATION = "Brindlet";
// The application name: caption of every message box of the save tool.
inline constexpr const char* APP_NAME = "Brindlet";

// Product name and version compiled in from the CMake project version.
QString ProductName();
int VersionMajor();
int VersionMinor();

// Icon 128: the application icon, drawn at the usual sizes. Needs a QGuiApplication.
QIcon AppIcon();
}  // namespace BrindletProduct
