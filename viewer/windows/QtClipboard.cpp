#include "QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool CQtClipboard::Open()
{
    // There is no exclusive opening; the clipboard is there when the application has one.
    m_bOpen = QGuiApplication::clipboard() != nullptr;
    return m_bOpen;
}

bool CQtClipboard::Empty()
{
    if (!m_bOpen)
        return false;
    QGuiApplication::clipboard()->clear();
    return true;
}

bool CQtClipboard::SetUnicodeText(char16_t* block, size_t units)
{
    if (!m_bOpen || units == 0)
        return false;
    // units counts the terminating NUL, which the clipboard's text does not hold.
    QGuiApplication::clipboard()->setText(QString(reinterpret_cast<const QChar*>(block), qsizetype(units - 1)));
    FreeBlock(block);
    return true;
}

void CQtClipboard::Close() { m_bOpen = false; }
