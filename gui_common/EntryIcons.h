#pragma once
// The icons of a catalog's entries in the windows' lists: a folder, and a file by its name
// alone. The entries are not on this disk, so the type comes from the name's extension and
// nothing is ever read. The desktop theme's icons are used where it has them, the style's
// folder and file icons where it has none. User-interface thread only.

#include <QIcon>
#include <QString>

// The theme's "folder", else the style's folder icon.
QIcon FolderIcon();
// The icon of the MIME type the name's extension gives (its own icon, else its generic
// one), else the theme's "text-x-generic", else the style's file icon. Unknown names get
// the generic file icon. Repeated extensions cost one hash look-up.
QIcon FileIcon(const QString& name);
