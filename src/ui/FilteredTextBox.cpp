#include "ui/FilteredTextBox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>

FilteredTextBox::FilteredTextBox(QWidget* parent, int maxLength, KeyFilter filter)
    : QLineEdit(parent), m_limit(maxLength), m_filter(filter)
{
    // No QLineEdit::setMaxLength: it would also cut a longer text the
    // program puts in the box, and OK would then store the cut text.
    connect(this, &QLineEdit::textEdited, this, &FilteredTextBox::KeepWithinLimit);
}

void FilteredTextBox::setWholeText(const QString& text)
{
    m_before = text;
    setText(text);
}

void FilteredTextBox::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Only a printable character is a typed one: Backspace, Enter, Escape,
    // Delete (which Qt reports as the text 0x7F) and the Ctrl shortcuts keep
    // their usual meaning.
    if (typed.size() != 1 || !typed.at(0).isPrint()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int code = typed.at(0).unicode();
    const int key = Filtered(code);
    if (key == 0) {
        event->accept();
        return;
    }
    if (key == code) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent changed(event->type(), event->key(), event->modifiers(),
                      QString(QChar(static_cast<char16_t>(key))), event->isAutoRepeat(), event->count());
    QLineEdit::keyPressEvent(&changed);
    event->setAccepted(changed.isAccepted());
}

void FilteredTextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QString kept;
    for (const QChar c : event->commitString()) {
        if (const int key = Filtered(c.unicode()); key != 0)
            kept.append(QChar(static_cast<char16_t>(key)));
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

int FilteredTextBox::Filtered(int code) const
{
    // The profile and the modem carry 8-bit text: a character outside it
    // could never be stored as typed.
    if (code > 255)
        return 0;
    if (code < 32 || code == 127)
        return code;  // control codes are not typed characters
    return m_filter ? m_filter(code) : code;
}

void FilteredTextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
}

void FilteredTextBox::KeepWithinLimit(const QString& edited)
{
    const qsizetype allowed = std::max<qsizetype>(m_limit, m_before.size());
    if (edited.size() > allowed) {
        // Drop the end of what was just inserted, which ends at the cursor.
        const qsizetype excess = edited.size() - allowed;
        const qsizetype cursor = cursorPosition();
        const qsizetype from = std::max<qsizetype>(0, cursor - excess);
        QString kept = edited;
        kept.remove(from, excess);
        setText(kept);
        setCursorPosition(static_cast<int>(from));
    }
    m_before = text();
}
