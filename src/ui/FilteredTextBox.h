// A one-line text box as the setup dialog uses it: a filter applied to every
// typed character, a length limit that applies to the user's edits only (a
// longer text set by the program is shown and kept whole), and the whole text
// selected whenever the box receives the focus.
#pragma once

#include <QLineEdit>

class FilteredTextBox : public QLineEdit {
    Q_OBJECT
public:
    // The filter takes a typed character's code and returns the code to
    // insert, or 0 to discard the key; nullptr lets every character through.
    using KeyFilter = int (*)(int keyAscii);

    FilteredTextBox(QWidget* parent, int maxLength, KeyFilter filter);

    // Sets the text as it is, however long.
    void setWholeText(const QString& text);
    int limit() const { return m_limit; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Characters composed with dead keys or an input method arrive here.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The typed character's code after the filter; 0 when it is discarded.
    int Filtered(int code) const;
    void KeepWithinLimit(const QString& edited);

    int m_limit;
    KeyFilter m_filter;
    // The text before the user's latest edit: an edit may not make the text
    // longer than the limit, or than it already was.
    QString m_before;
};
