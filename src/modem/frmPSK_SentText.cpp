// What goes on the air, shown as it goes: each character the modem has sent
// (and the card has played) is written to the receive window, in the colour
// the window has while transmitting, and the transmit window marks how much
// of its text is out. Sent text is not received text: it never reaches the
// received line, the capture, the frame checks or a client.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "gateway/RxWindow.h"
#include "ui/frmPSK.h"

namespace {

// The transmit window's text that is out; what still waits keeps the
// window's own colour.
const QColor kSentColour(128, 128, 128);

}  // namespace

void frmPSK::PskTxCharSent(int32_t lngAsc, int32_t lngEnd)
{
    // Late word of a transmission already ended (aborted, or the card
    // restarted) would stand after its TX END banner.
    if (!blnTransmitting || lngAsc < 0 || lngAsc > 255)
        return;
    ShowSentCharacter(lngAsc);
    txProgress.SentUpTo(static_cast<uint32_t>(lngEnd));
    MarkTxWindow();
}

void frmPSK::ShowSentCharacter(int32_t code)
{
    // As a receiving station shows it: a carriage return breaks the line,
    // a line feed adds nothing, a Backspace takes the last character back.
    if (code == '\n')
        return;
    if (code == '\b') {
        // Only what this transmission showed: never the banner before it.
        if (lngSentShown > 0) {
            RxWindowBackspace(*txtRx);
            --lngSentShown;
        }
        return;
    }
    AppendRx(QString(QChar(static_cast<char16_t>(code))));
    ++lngSentShown;
}

void frmPSK::MarkTxWindow()
{
    const int length = txtTx->document()->characterCount() - 1;
    const int sent = static_cast<int>(std::min<qsizetype>(txProgress.SentCount(), length));
    QList<QTextEdit::ExtraSelection> marks;
    if (sent > 0) {
        // An overlay, not a format of the text: what is typed next never
        // takes it on, and the box's text and undo stay as they were.
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(txtTx->document());
        mark.cursor.setPosition(sent, QTextCursor::KeepAnchor);
        mark.format.setForeground(kSentColour);
        marks.append(mark);
    }
    txtTx->setExtraSelections(marks);
}
