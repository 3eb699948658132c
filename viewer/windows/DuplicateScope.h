#pragma once
// What the duplicates and copies windows share: the catalogs a question is asked over (the
// library's entries, the open catalog's file), the minimum size as typed, the lines naming
// the catalogs that could not be read, and the number texts of their summaries.
// User-interface thread only.

#include "CatalogLibrary.h"
#include "KeyCatalog.h"
#include "ListExport.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IViewerPrompts;
class QWidget;

// The library's entries as catalogs to ask, in the library's order; a missing file stays in
// the list, so that it is named as not read.
std::vector<CKeyCatalog> KeyCatalogsOf(const std::vector<CLibraryCatalog>& catalogs);

// The open catalog's file among catalogs: the index of the entry of the same file (by path,
// or by another path to it), else -1.
int FindSameCatalog(const std::vector<CKeyCatalog>& catalogs, const std::string& path);

// The open catalog as a catalog to ask when the library has no entry for it: labelled by its
// file name without ".qdx".
CKeyCatalog OpenCatalogKey(const std::string& path);

// The minimum size as typed: a size of the find dialog's 詳細 part without its sign ("4096",
// "10M", "1.5" is refused); empty is 1 byte. False for anything else.
bool ParseMinimumSize(const QString& text, uint64_t& bytes);
// The message for a size ParseMinimumSize refused.
QString MinimumSizeError(const QString& text);

// Asks for a file and writes lines to it (forEachLine hands each to its sink) as the other
// exports do, never over one of the catalogs asked; the result is shown. For both windows'
// export buttons.
void ExportAnswer(QWidget& window, IViewerPrompts& prompts, ExportEncoding encoding,
                  const std::vector<CKeyCatalog>& asked,
                  const std::function<void(const std::function<void(const std::u16string&)>&)>& forEachLine);

// One line per catalog that could not be read: "ラベル: 理由"; empty when none.
QString ProblemLines(const CCatalogTaken& taken, const std::vector<CKeyCatalog>& catalogs);

// The window's size as last closed (section's "width" and "height" in the profile), else
// defaultSize; never larger than the screen's room, so a size kept from a larger screen
// still shows the whole window. And the size kept at its close.
void RestoreWindowSize(QWidget& window, const QString& section, QSize defaultSize);
void SaveWindowSize(const QWidget& window, const QString& section);

// 1234567 as "1,234,567", whatever the locale (FormatWithCommas, as the status bar's numbers).
QString Grouped(uint64_t value);
