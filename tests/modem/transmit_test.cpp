// Handing queued text to the modem, transmit mode, and the controls that
// start and stop it.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "ModemFixture.h"

namespace {

using Calls = std::vector<std::string>;

// Text waits in strTxQueue until FlushTxQueue finds the channel clear and hands it to the modem.
// The window then stays in transmit mode until the modem reports status 0 or the user aborts, so
// the tests play the modem's part by calling PskStatusChange.
class TransmitTest : public ModemFixture {
protected:
    // Queues one line as the outbound path does and flushes at once.
    static void Queue(frmPSK& w, const QString& line)
    {
        // The carriage return ends the line in the queue. The flush may decline, and then the line
        // stays there.
        w.strTxQueue += line + QLatin1Char('\r');
        w.FlushTxQueue();
    }
};

TEST_F(TransmitTest, OneLineOnAClearChannelGoesOutBehindThePreambleAndEndsItself)
{
    // The preamble is sent between two carriage returns, so an empty one leaves both of them in
    // front of the text. The doubled backslashes are there because the fake modem records a
    // carriage return as a backslash and an r.
    const std::pair<QString, std::string> preambles[] = {
        {QStringLiteral("PRE"), "fnSendTXString(\"\\rPRE\\rW1AW>APRS:hi\\r\")"},
        {QString(), "fnSendTXString(\"\\r\\rW1AW>APRS:hi\\r\")"},
    };
    for (const auto& [preamble, sent] : preambles) {
        frmPSK& w = Idle();
        w.setStrPreamble(preamble);
        modem->clear();
        Queue(w, QStringLiteral("W1AW>APRS:hi"));
        // The transmitter is started before any text, and the closing character 1 is queued behind
        // it, so the modem ends the transmission once the text is out.
        EXPECT_EQ(modem->calls, (Calls{"fnStartTX(0)", sent, "fnSendTXCharacter(1, -1)"}));
        EXPECT_TRUE(w.strTxQueue.isEmpty());
        // Handing the text over does not end transmit mode; only the modem knows when it has been
        // sent.
        EXPECT_TRUE(w.blnTransmitting);
        CloseWindow();
    }
}

TEST_F(TransmitTest, TransmitModeShowsItselfEverywhere)
{
    frmPSK& w = Idle();
    Queue(w, QStringLiteral("A>B:x"));
    EXPECT_EQ(LinesReading(w, kStartBanner), 1);
    EXPECT_EQ(kStartBanner.size(), 49);
    EXPECT_EQ(w.txtRx->palette().color(QPalette::Text), QColor(255, 255, 0));
    // isHidden() reads the label's own flag. isVisible() would also be false whenever the main
    // window is not on screen.
    EXPECT_FALSE(w.labTxLed->isHidden());
    EXPECT_TRUE(w.labRxLed->isHidden());
    // The same button starts and aborts, so its text and tool tip have to follow the mode or a
    // click would do the opposite of what it says.
    EXPECT_EQ(w.cmdTx->text(), QStringLiteral("Abort"));
    EXPECT_EQ(w.cmdTx->toolTip(), QStringLiteral("Click to abort TX mode"));

    w.PskStatusChange(0);
    EXPECT_EQ(LinesReading(w, kEndBanner), 1);
    EXPECT_EQ(kEndBanner.size(), 49);
    EXPECT_EQ(w.txtRx->palette().color(QPalette::Text), QColor(0, 255, 0));
    EXPECT_TRUE(w.labTxLed->isHidden());
    EXPECT_FALSE(w.labRxLed->isHidden());
    EXPECT_EQ(w.cmdTx->text(), QStringLiteral("TX"));
    EXPECT_EQ(w.cmdTx->toolTip(), QStringLiteral("Click for TX mode"));
}

TEST_F(TransmitTest, BannerGoesInAtTheCaretNotAtTheEnd)
{
    frmPSK& w = Idle();
    w.txtRx->setPlainText(QStringLiteral("abc\ndef"));
    QTextCursor caret = w.txtRx->textCursor();
    caret.setPosition(3);  // after "abc", as a click would leave it
    w.txtRx->setTextCursor(caret);
    w.StartTxMode();
    // The banner brings a line feed before and after it. The second one behind it is the one that
    // already stood between "abc" and "def".
    EXPECT_EQ(w.txtRx->toPlainText(), QStringLiteral("abc\n") + kStartBanner + QStringLiteral("\n\ndef"));
}

TEST_F(TransmitTest, DcdHoldsQueuedTextForTwoTicksAfterASignal)
{
    struct Case {
        bool useDcd;
        int32_t tick;
        bool sent;
    };
    // A line may go once the tick is at least two past the last signal: 101 - 100 = 1 holds it,
    // 102 - 100 = 2 lets it go. With DCD off the signal is not considered, so even a difference of
    // 0 sends.
    const Case cases[] = {{true, 100, false}, {true, 101, false}, {true, 102, true}, {false, 100, true}};
    for (const Case& c : cases) {
        frmPSK& w = Idle();
        w.blnUseDcd = c.useDcd;
        w.lngLastSignalTick = 100;
        w.lngTick = c.tick;
        Queue(w, QStringLiteral("A>B:x"));
        EXPECT_EQ(modem->matching("fnSendTXString").size(), c.sent ? 1u : 0u) << c.useDcd << " " << c.tick;
        // A held line must stay queued, as a later flush is what sends it.
        EXPECT_EQ(w.strTxQueue.isEmpty(), c.sent);
        CloseWindow();
    }
}

TEST_F(TransmitTest, SecondLineBeforeTheEndGoesWithoutAnotherPreamble)
{
    frmPSK& w = Idle();
    Queue(w, QStringLiteral("A>B:one"));
    modem->clear();
    Queue(w, QStringLiteral("A>B:two"));
    // Already in transmit mode, the flush skips both the start and the preamble. The end character
    // is sent again because this text now comes last.
    EXPECT_EQ(modem->calls, (Calls{"fnSendTXString(\"A>B:two\\r\")", "fnSendTXCharacter(1, -1)"}));
    EXPECT_EQ(LinesReading(w, kStartBanner), 1);
}

TEST_F(TransmitTest, StatusZeroEndsTransmitModeOnceAndOtherStatusesNothing)
{
    frmPSK& w = Idle();
    Queue(w, QStringLiteral("A>B:x"));
    for (int32_t status : {1, 2}) {
        w.PskStatusChange(status);
        EXPECT_TRUE(w.blnTransmitting) << status;
    }
    w.PskStatusChange(0);
    // The modem may report the same status twice; transmit mode is left only if it was on, so no
    // second banner appears.
    w.PskStatusChange(0);
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_EQ(LinesReading(w, kEndBanner), 1);
}

TEST_F(TransmitTest, AbortStopsAtOnceAndALateStatusChangesNothing)
{
    frmPSK& w = Idle();
    Queue(w, QStringLiteral("A>B:x"));
    w.txtTx->setPlainText(QStringLiteral("typed"));
    modem->clear();
    // While transmitting this button aborts. The window leaves transmit mode at once instead of
    // waiting for status 0, which is why the late status below finds nothing to end.
    w.cmdTx->click();
    EXPECT_EQ(modem->calls, Calls{"fnAbortTX()"});
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_TRUE(w.txtTx->toPlainText().isEmpty());
    w.PskStatusChange(0);
    EXPECT_EQ(LinesReading(w, kEndBanner), 1);
}

TEST_F(TransmitTest, TxSendsTheWholeWindowAndStaysKeyed)
{
    frmPSK& w = Idle();
    w.txtTx->setPlainText(QStringLiteral("CQ\nde"));
    w.cmdTx->click();
    // Lines on the air end in a carriage return only; no end code.
    EXPECT_EQ(modem->calls, (Calls{"fnStartTX(0)", "fnSendTXString(\"CQ\\rde\")"}));
    // Without an end character the transmission stays open for typing, until RX or an abort.
    EXPECT_TRUE(w.blnTransmitting);

    modem->clear();
    w.txtTx->clear();
    // Leaves transmit mode first; otherwise the next click would abort instead of starting.
    w.PskStatusChange(0);
    w.cmdTx->click();
    EXPECT_EQ(modem->calls, Calls{"fnStartTX(0)"});  // an empty window sends nothing
}

TEST_F(TransmitTest, RxClearsTheBufferWhenReceivingAndStopsTheTransmitterOtherwise)
{
    frmPSK& w = Idle();
    w.txtTx->setPlainText(QStringLiteral("typed"));
    w.cmdRx->click();
    EXPECT_EQ(modem->calls, Calls{"fnClearTXBuffer()"});
    EXPECT_TRUE(w.txtTx->toPlainText().isEmpty());

    // The box is empty by now, so this only starts the transmitter.
    w.cmdTx->click();
    modem->clear();
    w.cmdRx->click();
    EXPECT_EQ(modem->calls, Calls{"fnStopTX()"});
    // Unlike an abort, a stop lets the modem finish, so the mode has to last until it reports.
    EXPECT_TRUE(w.blnTransmitting);  // until the modem reports status 0
}

TEST_F(TransmitTest, KeysGoToTheModemOnlyWhileTransmitting)
{
    frmPSK& w = Idle();
    QTest::keyClicks(w.txtTx, QStringLiteral("AB"));
    EXPECT_TRUE(modem->calls.empty());
    EXPECT_EQ(w.txtTx->toPlainText(), QStringLiteral("AB"));

    w.cmdTx->click();
    // What was typed beforehand goes out as one string when transmission begins.
    EXPECT_EQ(modem->matching("fnSendTXString"), Calls{"fnSendTXString(\"AB\")"});
    modem->clear();
    QTest::keyClicks(w.txtTx, QStringLiteral("AB"));
    QTest::keyClick(w.txtTx, Qt::Key_Backspace);
    QTest::keyClick(w.txtTx, Qt::Key_Return);
    // Typed keys go out one by one as character codes, with 0 as the second argument where the
    // codes 1 and 2 sent by the program itself carry -1.
    EXPECT_EQ(modem->calls, (Calls{"fnSendTXCharacter(65, 0)", "fnSendTXCharacter(66, 0)",
                                   "fnSendTXCharacter(8, 0)", "fnSendTXCharacter(13, 0)"}));
    // "AB" plus "AB" is "ABAB"; Backspace takes the last B and Return adds the line feed. What has
    // gone to the modem is not taken back: it gets the code 8 instead.
    EXPECT_EQ(w.txtTx->toPlainText(), QStringLiteral("ABA\n"));  // the keys edit the box too
}

TEST_F(TransmitTest, ClickWhileTransmittingPutsTheCaretAtTheEnd)
{
    frmPSK& w = Idle();
    w.show();
    w.txtTx->setPlainText(QStringLiteral("some text"));
    for (bool transmitting : {false, true}) {
        if (transmitting)
            w.cmdTx->click();
        // A click near the top left corner would normally put the caret near the start, far from
        // position 9, the end of "some text".
        QTest::mouseClick(w.txtTx->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        // Lets pending events run, so that the caret is read in its final place.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.txtTx->textCursor().position() == 9, transmitting);
    }
}

TEST_F(TransmitTest, TransmitWindowKeepsItsLastTenThousandCharacters)
{
    frmPSK& w = Idle();
    // Nothing is cut up to 15000 characters; one more cuts down to 10000. The gap means that a
    // full box is not trimmed again at each key.
    const std::pair<int, int> cases[] = {{15000, 15000}, {15001, 10000}};
    for (const auto& [length, kept] : cases) {
        QString text;
        // The running alphabet shows which end was kept: 15001 - 10000 = 5001 characters go, so
        // the rest begins with "j" (5001 % 26 = 9), not with "a".
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + i % 26);
        w.txtTx->setPlainText(text);
        EXPECT_EQ(w.txtTx->toPlainText(), text.right(kept)) << length;
    }
}

TEST_F(TransmitTest, CwIdDeclinesWithoutTextIntervalOrClearChannel)
{
    struct Case {
        const char* name;
        QString text;
        int32_t minutes;
        int32_t lastSignalTick;
        bool sent;
    };
    // These rows rely on Idle() leaving the tick at 100: a signal at 99 is one tick old and still
    // blocks, one at 98 is two ticks old and does not.
    const Case cases[] = {
        {"no text", QString(), 29, 0, false},
        {"interval 0", QStringLiteral("DL1ABC"), 0, 0, false},
        {"busy channel", QStringLiteral("DL1ABC"), 29, 99, false},
        {"all set", QStringLiteral("DL1ABC"), 29, 98, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmPSK& w = Idle();
        w.setStrCwidText(c.text);
        w.setLngCwIdMins(c.minutes);
        w.lngLastSignalTick = c.lastSignalTick;
        // A marker value: a refusal must leave it alone, so that the identification remains due.
        w.datLastCwId = 5;
        modem->clear();
        w.SendCwId();
        EXPECT_EQ(modem->calls.empty(), !c.sent);
        EXPECT_DOUBLE_EQ(w.datLastCwId, c.sent ? clockDays : 5);
        CloseWindow();
    }
}

TEST_F(TransmitTest, CwIdDuringAQueuedTransmissionFollowsTheText)
{
    frmPSK& w = Idle();
    w.setStrCwidText(QStringLiteral("DL1ABC"));
    w.setLngCwIdMins(29);
    Queue(w, QStringLiteral("A>B:x"));
    modem->clear();
    w.SendCwId();
    // Since the transmitter is already on, there is no fnStartTX. The identification is queued
    // behind the text and brings its own end character.
    EXPECT_EQ(modem->calls,
              (Calls{"fnSetCWIDString(\"DL1ABC\")", "fnSendTXCharacter(2, -1)", "fnSendTXCharacter(1, -1)"}));
    EXPECT_EQ(LinesReading(w, kStartBanner), 1);
}

TEST_F(TransmitTest, UseDcdMenuTogglesAndIsRemembered)
{
    frmPSK& w = Idle();
    w.mnuUseDCD->trigger();
    EXPECT_FALSE(w.blnUseDcd);
    EXPECT_FALSE(w.mnuUseDCD->isChecked());
    // The profile is read back right after the click, so the choice must be written at once and
    // not when the program closes.
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("USE_DCD=FALSE\r\n"))) << ReadProfile().toStdString();
    w.mnuUseDCD->trigger();
    EXPECT_TRUE(w.blnUseDcd);
    EXPECT_TRUE(w.mnuUseDCD->isChecked());
    EXPECT_TRUE(ReadProfile().contains(QStringLiteral("USE_DCD=TRUE\r\n")));
}

}  // namespace
