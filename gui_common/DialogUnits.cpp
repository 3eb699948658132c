/*
 * Measures a font once, so that later conversions are plain arithmetic, and builds read-only
 * fields.
 */
#include "DialogUnits.h"

#include <QFontMetrics>
#include <QLineEdit>

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Dialog units are defined on the mean width of the 52 Latin letters.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing by 26 gives twice the mean width; adding 1 before halving rounds it: 364 gives 14,
    // then 7.
    m_nBaseX = qMax(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
    m_nBaseY = qMax(1, metrics.height());
}

QLineEdit* MakeReadOnlyField(QWidget* parent, const QString& id, const QRect& place)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(id);
    edit->setReadOnly(true);
    // The default QRect is invalid and leaves placing to a layout.
    if (place.isValid())
        edit->setGeometry(place);
    return edit;
}
