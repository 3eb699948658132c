#pragma once
// Dialog units of the dialog templates turned into pixels for a font: one horizontal unit
// is a quarter of the font's average character width, one vertical unit an eighth of its
// height, as on Windows. Brindlet's and Quorrin's dialogs both use them.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QLineEdit;
class QWidget;

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    int X(int units) const { return (units * m_nBaseX + 2) / 4; }
    int Y(int units) const { return (units * m_nBaseY + 4) / 8; }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }

private:
    int m_nBaseX;
    int m_nBaseY;
};

// A read-only edit field of a dialog template, named by its control id, at place when one
// is given (dialogs with a layout leave it out).
QLineEdit* MakeReadOnlyField(QWidget* parent, const QString& id, const QRect& place = QRect());
