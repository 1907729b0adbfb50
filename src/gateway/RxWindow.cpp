#include "gateway/RxWindow.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr QChar kBreak = QChar::ParagraphSeparator;  // how a document's raw text shows a block break
constexpr qsizetype kRxWindowLimit = 15000;
constexpr qsizetype kRxWindowKeep = 10000;

// The window runs for weeks, one character at a time: an undo history would
// keep every one of them.
void NoUndoHistory(QPlainTextEdit& box)
{
    if (box.document()->isUndoRedoEnabled())
        box.document()->setUndoRedoEnabled(false);
}

}  // namespace

qsizetype RxWindowLength(const QPlainTextEdit& box)
{
    // characterCount() holds every character plus one separator per block;
    // all separators but the last are line breaks, each counted twice.
    const QTextDocument* doc = box.document();
    return doc->characterCount() + doc->blockCount() - 2;
}

QString RxWindowText(const QPlainTextEdit& box)
{
    QString text = box.document()->toRawText();
    text.replace(kBreak, QLatin1String("\r\n"));
    return text;
}

void RxWindowAppend(QPlainTextEdit& box, const QString& text)
{
    NoUndoHistory(box);
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start));
        if (i < text.size() && text.at(i) == QLatin1Char('\r'))
            cursor.insertBlock();
        start = i + 1;
    }
    box.setTextCursor(cursor);
    box.ensureCursorVisible();
}

void RxWindowInsertAtCaret(QPlainTextEdit& box, const QString& text)
{
    NoUndoHistory(box);
    QTextCursor cursor = box.textCursor();
    cursor.clearSelection();
    cursor.insertText(text);
    box.setTextCursor(cursor);
}

void RxWindowBound(QPlainTextEdit& box)
{
    if (RxWindowLength(box) > kRxWindowLimit)
        RxWindowKeepLast(box, kRxWindowKeep);
}

void RxWindowBackspace(QPlainTextEdit& box)
{
    NoUndoHistory(box);
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    // At the start of a block this joins it to the one before: the whole
    // CR LF break goes at once.
    cursor.deletePreviousChar();
}

void RxWindowKeepLast(QPlainTextEdit& box, qsizetype count)
{
    NoUndoHistory(box);
    const QString raw = box.document()->toRawText();
    // Document positions match raw-text indices; walk back from the end.
    qsizetype kept = 0;
    qsizetype start = raw.size();
    while (start > 0) {
        const qsizetype width = raw.at(start - 1) == kBreak ? 2 : 1;
        if (kept + width > count)
            break;
        kept += width;
        --start;
    }
    if (start == 0)
        return;
    QTextCursor cursor(box.document());
    cursor.setPosition(0);
    cursor.setPosition(static_cast<int>(start), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.movePosition(QTextCursor::End);
    box.setTextCursor(cursor);
}
