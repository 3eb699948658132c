#pragma once
// The viewer's part of the per-user profile: organisation "Quorrin", application
// "Quorrin", one group per section. Missing values give the default; values are used
// without a range test.

#include <QString>

class CViewerProfile {
public:
    static constexpr const char* ORGANIZATION = "Quorrin";
    static constexpr const char* APPLICATION = "Quorrin";

    static int GetInt(const QString& section, const QString& entry, int defaultValue);
    static void WriteInt(const QString& section, const QString& entry, int value);
    static QString GetString(const QString& section, const QString& entry, const QString& defaultValue = {});
    static void WriteString(const QString& section, const QString& entry, const QString& value);
    static void Remove(const QString& section, const QString& entry);
};
