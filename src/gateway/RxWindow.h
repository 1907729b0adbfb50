// The receive window's text, as the receive path sees it.
//
// The program writes a carriage return for every line end it receives and a
// line feed after it, and reads the window as text where each line break is
// the two characters CR LF. In the QPlainTextEdit a carriage return becomes
// one line break (a block separator) and the line feed that follows it shows
// nothing more: it belongs to the same break. Lengths and text returned here
// count each break as CR LF, so the window's bounds mean what they say.
#pragma once

#include <QString>

class QPlainTextEdit;

// Characters in the window, each line break counted as two.
qsizetype RxWindowLength(const QPlainTextEdit& box);

// The window's text with each line break as "\r\n".
QString RxWindowText(const QPlainTextEdit& box);

// Inserts the text at the end, leaves the caret there and scrolls the newest
// text into view. "\r" breaks the line; "\n" adds nothing to the view.
void RxWindowAppend(QPlainTextEdit& box, const QString& text);

// Inserts the text where the caret is (normally the end; a click of the
// user may have moved it), keeping a selection rather than replacing it.
void RxWindowInsertAtCaret(QPlainTextEdit& box, const QString& text);

// The window runs for weeks: once it holds more than 15000 characters it is
// cut to its newest 10000, whatever filled it (received text or banners).
// Called before each insertion.
void RxWindowBound(QPlainTextEdit& box);

// Removes the last character; a line break goes as a whole. Nothing happens
// in an empty window.
void RxWindowBackspace(QPlainTextEdit& box);

// Keeps only the last `count` characters (breaks counted as two). A break
// whose carriage return would be cut off goes entirely.
void RxWindowKeepLast(QPlainTextEdit& box, qsizetype count);
