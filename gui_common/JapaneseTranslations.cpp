/*
 * Loads the Japanese qtbase texts from Qt's own translations folder and installs them in the
 * running application.
 */
#include "JapaneseTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* InstallJapaneseTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // qtbase holds the texts of the widgets both programs use.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Without this, a failed load or install would leave an unused translator parented to the
        // application.
        delete translator;
        return nullptr;
    }
    return translator;
}
