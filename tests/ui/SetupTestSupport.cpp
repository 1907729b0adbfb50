#include "SetupTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        const char16_t upper = c.toUpper().unicode();
        const int key = upper < 128 ? static_cast<int>(upper) : static_cast<int>(Qt::Key_unknown);
        PressKey(widget, key, Qt::NoModifier, QString(c));
    }
}
