// The receive window's text as CR LF lines on a QPlainTextEdit.
#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "gateway/RxWindow.h"

namespace {

std::string Text(const QPlainTextEdit& box) { return RxWindowText(box).toStdString(); }

TEST(RxWindow, CarriageReturnBreaksTheLineAndTheLineFeedAfterItAddsNothing)
{
    QPlainTextEdit box;
    // The pieces split both CR LF pairs across calls, so the line feed must be matched with a
    // carriage return from an earlier append. The control character \x01 has to survive as text.
    for (const char* piece : {"ab", "\r", "\n", "c\x01", "\r", "\n"})
        RxWindowAppend(box, QString::fromLatin1(piece));
    EXPECT_EQ(Text(box), "ab\r\nc\x01\r\n");
    // Each break counts as two characters: 2 + 2 + 2 + 2 = 8.
    EXPECT_EQ(RxWindowLength(box), 8);
    EXPECT_EQ(box.blockCount(), 3);
    // Weeks of characters must not pile up in an undo history.
    EXPECT_FALSE(box.document()->isUndoRedoEnabled());
}

TEST(RxWindow, AppendPutsTheCaretAtTheEndWhereverTheUserLeftIt)
{
    QPlainTextEdit box;
    RxWindowAppend(box, QStringLiteral("first\r\n"));
    QTextCursor start = box.textCursor();
    start.setPosition(0);
    // textCursor() hands out a copy, so the caret moves only once the copy is set back.
    box.setTextCursor(start);
    RxWindowAppend(box, QStringLiteral("second"));
    EXPECT_EQ(Text(box), "first\r\nsecond");
    // characterCount() includes the separator of the last block, so the last caret position is one
    // less.
    EXPECT_EQ(box.textCursor().position(), box.document()->characterCount() - 1);
}

TEST(RxWindow, BackspaceTakesALineBreakAsAWhole)
{
    QPlainTextEdit box;
    RxWindowAppend(box, QStringLiteral("ab\r\n"));
    RxWindowBackspace(box);
    EXPECT_EQ(Text(box), "ab");
    RxWindowBackspace(box);
    RxWindowBackspace(box);
    EXPECT_EQ(Text(box), "");
    RxWindowBackspace(box);  // nothing left: nothing happens
    EXPECT_EQ(Text(box), "");
}

TEST(RxWindow, KeepLastCountsBreaksAsTwoAndNeverKeepsHalfABreak)
{
    // The text is 3 + 2 + 3 = 8 characters long. Keeping 5 leaves the whole break and "def";
    // keeping 4 would cut between CR and LF, so the break goes altogether and 3 characters remain.
    const struct {
        qsizetype keep;
        const char* left;
    } cases[] = {
        {100, "abc\r\ndef"}, {8, "abc\r\ndef"}, {7, "bc\r\ndef"}, {5, "\r\ndef"},
        {4, "def"},          {3, "def"},        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        QPlainTextEdit box;
        RxWindowAppend(box, QStringLiteral("abc\r\ndef"));
        RxWindowKeepLast(box, c.keep);
        EXPECT_EQ(Text(box), c.left);
    }
}

}  // namespace
