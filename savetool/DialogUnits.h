#pragma once
// Dialog units of the dialog templates turned into pixels for a font: one
// horizontal unit is a quarter of the font's average character width, one vertical unit an
// eighth of its height, as on Windows.

#include <QFont>
#include <QSize>

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    int X(int units) const { return (units * m_nBaseX + 2) / 4; }
    int Y(int units) const { return (units * m_nBaseY + 4) / 8; }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    int m_nBaseX;
    int m_nBaseY;
};
