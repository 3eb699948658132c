/*
 * Reads and writes per-user settings through a fresh QSettings for each call, so no state is kept
 * here between calls.
 */
#include "ViewerProfile.h"

#include <QSettings>

namespace {
// The slash is QSettings' group separator: "View" and "Width" give "View/Width", entry Width in
// group View.
QString Key(const QString& section, const QString& entry) { return section + QLatin1Char('/') + entry; }

QSettings Settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(CViewerProfile::ORGANIZATION),
                     QString::fromLatin1(CViewerProfile::APPLICATION));
}
}  // namespace

int CViewerProfile::GetInt(const QString& section, const QString& entry, int defaultValue)
{
    bool ok = false;
    // ok stays false for a missing value and for text that is no number, so both give the default.
    const int value = Settings().value(Key(section, entry)).toInt(&ok);
    return ok ? value : defaultValue;
}

void CViewerProfile::WriteInt(const QString& section, const QString& entry, int value)
{
    Settings().setValue(Key(section, entry), value);
}

QString CViewerProfile::GetString(const QString& section, const QString& entry, const QString& defaultValue)
{
    // The default applies only when the key is absent; a stored empty string comes back empty.
    return Settings().value(Key(section, entry), defaultValue).toString();
}

void CViewerProfile::WriteString(const QString& section, const QString& entry, const QString& value)
{
    Settings().setValue(Key(section, entry), value);
}

// QSettings also removes keys nested below this one.
void CViewerProfile::Remove(const QString& section, const QString& entry) { Settings().remove(Key(section, entry)); }
