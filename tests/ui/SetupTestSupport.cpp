/*
 * Feeds synthetic key events to widgets and measures button captions. TypeText sends each
 * character through PressKey, and delivery is synchronous, so the widget has handled both press
 * and release when the call returns.
 */
#include "SetupTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

bool CaptionShownWhole(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    // Styles reserve different space for the two indicators, so the button type picks the
    // sub-element; whatever is not a radio button is measured as a check box.
    const QRect room = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    return button->fontMetrics().horizontalAdvance(button->text()) <= room.width()
           && button->rect().contains(room);
}

void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        const char16_t upper = c.toUpper().unicode();
        // Qt's key codes for ASCII letters equal their capitals, so 'a' gives 65, Key_A. A letter
        // such as 'é' has no code below 128 and goes as Key_unknown, with the event's text
        // carrying the character.
        const int key = upper < 128 ? static_cast<int>(upper) : static_cast<int>(Qt::Key_unknown);
        PressKey(widget, key, Qt::NoModifier, QString(c));
    }
}
