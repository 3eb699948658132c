#pragma once
// Qt's own Japanese texts (the buttons of message boxes, the open and save dialogs, the
// context menus of text fields), so that they match the programs' Japanese whatever the
// system language is. They come from the system's Qt translations (Debian:
// qt6-translations-l10n); without them Qt's built-in English texts stay.

class QTranslator;

// Installs the translator for the running application; null (and nothing changed) when no
// Japanese translation of Qt is installed. The translator belongs to the application.
QTranslator* InstallJapaneseTranslations();
