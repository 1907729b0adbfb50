// Air to clients: received characters in the window, received lines checked
// and passed to every client.
#include <QAction>
#include <QCoreApplication>

#include "psk31/engine.h"

#include "GatewayWindow.h"

namespace {

using InboundTest = GatewayWindowTest;

// One character per byte, so "\xff" becomes U+00FF and is not taken as broken UTF-8.
QString Latin1(const char* text) { return QString::fromLatin1(text); }

// The window and the line being collected are separate: the backspace removes the C from the
// window, while the line takes neither the removal nor the backspace itself and goes out as ABCD.
TEST_F(InboundTest, BackspaceEditsTheWindowButNotTheLine)
{
    LoadedWithClient();
    Receive(QStringLiteral("G>A:ABC\bD\r"));
    EXPECT_EQ(RxText(), "G>A:ABD\r\n");
    EXPECT_EQ(ClientGetsBeforeEnd(), "G>A:ABCD\r");
}

// A carriage return shows as two characters, CR and LF, and one backspace removes both. The line
// was complete at the carriage return, so the client has it unchanged.
TEST_F(InboundTest, BackspaceAfterACarriageReturnTakesTheWholeBreak)
{
    LoadedWithClient();
    Receive(QStringLiteral("G>A:x\r\b"));
    EXPECT_EQ(RxText(), "G>A:x");
    EXPECT_EQ(ClientGetsBeforeEnd(), "G>A:x\r");
}

// "y\nz" is joined to "yz" in both places; only the carriage return ends a line.
TEST_F(InboundTest, LineFeedsFromTheAirAreIgnored)
{
    LoadedWithClient();
    Receive(QStringLiteral("G>A:x\r\nG>A:y\nz\r"));
    EXPECT_EQ(RxText(), "G>A:x\r\nG>A:yz\r\n");  // one break per carriage return
    EXPECT_EQ(ClientGetsBeforeEnd(), "G>A:x\rG>A:yz\r");
}

TEST_F(InboundTest, OtherControlCharactersAreShownAndKept)
{
    LoadedWithClient();
    Receive(Latin1("G>A:\x01\t\x7f\xff\r"));
    EXPECT_EQ(RxText(), "G>A:\x01\t\x7f\xc3\xbf\r\n");  // UTF-8 of the window text
    EXPECT_EQ(ClientGetsBeforeEnd(), "G>A:\x01\t\x7f\xff\r");
}

TEST_F(InboundTest, CodesOutside8BitsAreIgnored)
{
    frmPSK& w = LoadedWithClient();
    // Left open on purpose: a code wrapped to a carriage return would cut the line after the a,
    // and the client would not get "ab".
    Receive(QStringLiteral("G>A:a"));
    for (int32_t code : {256, -1, 0x1F600, 0x10D})  // 0x10D would wrap to a carriage return
        w.PskCharReady(code);
    Receive(QStringLiteral("b\r"));
    EXPECT_EQ(RxText(), "G>A:ab\r\n");
    EXPECT_EQ(ClientGetsBeforeEnd(), "G>A:ab\r");
}

TEST_F(InboundTest, LineLongerThan300CharactersStartsAfresh)
{
    LoadedWithClient();
    // The prefix is 11 characters, so 289 more make exactly 300. In the second case the line is
    // emptied with the 301st y, and 350 - 301 = 49 characters follow: the prefix and 38 z.
    const QString packet = QStringLiteral("G4ABC>APRS:");
    const struct {
        const char* name;
        QString line;
        QString handedOn;
    } cases[] = {
        {"300 characters pass whole", packet + QString(289, QLatin1Char('x')),
         packet + QString(289, QLatin1Char('x'))},
        {"350 characters: the last 49 remain",
         QString(301, QLatin1Char('y')) + packet + QString(38, QLatin1Char('z')),
         packet + QString(38, QLatin1Char('z'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receive(c.line + QLatin1Char('\r'));
        EXPECT_EQ(ClientGetsBeforeEnd(), (c.handedOn + QLatin1Char('\r')).toLatin1());
    }
}

TEST_F(InboundTest, WindowOver15000CharactersIsCutTo10000BeforeTheNextCharacter)
{
    frmPSK& w = MakeWindow();
    const struct {
        int before;
        qsizetype after;
    } cases[] = {{15000, 15001}, {15001, 10001}};
    // The length is tested before the new character goes in: 15000 is not over the limit and grows
    // to 15001, while 15001 is cut to 10000 and then grows to 10001.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // The m marks the newest old character; "amb" at the end proves that the cut took the
        // oldest text.
        w.txtRx->setPlainText(QString(c.before - 1, QLatin1Char('a')) + QLatin1Char('m'));
        Receive(QStringLiteral("b"));
        EXPECT_EQ(RxWindowLength(*w.txtRx), c.after);
        EXPECT_TRUE(RxWindowText(*w.txtRx).endsWith(QStringLiteral("amb")));
    }
}

TEST_F(InboundTest, FrameCheckSuffixIsVerifiedWhenAskedAndAlwaysStripped)
{
    frmPSK& w = LoadedWithClient();
    const struct {
        QString line;
        const char* checkOff;  // what clients get
        const char* checkOn;
    } cases[] = {
        {QStringLiteral("G4XYZ>APRS:>hi^BEF2"), "G4XYZ>APRS:>hi\r", "G4XYZ>APRS:>hi\r"},
        {QStringLiteral("G4XYZ>APRS:>hi^bef2"), "G4XYZ>APRS:>hi\r", ""},
        {QStringLiteral("G4XYZ>APRS:>hi^0A1F"), "G4XYZ>APRS:>hi\r", ""},
        {QStringLiteral("G4ABC>APRS:hello^zz99"), "G4ABC>APRS:hello\r", ""},
        {QStringLiteral("G4XYZ>APRS:>plain"), "G4XYZ>APRS:>plain\r", ""},
        {QStringLiteral("no shape^0000"), "", ""},
        {QStringLiteral("^0000"), "", ""},
    };
    // With the check on, a line without a suffix is refused as well. "^0000" verifies, being the
    // CRC of nothing, but the empty rest has no packet shape and is not passed on either way.
    for (bool check : {false, true}) {
        w.setBlnCheckCrc(check);
        for (const auto& c : cases) {
            SCOPED_TRACE(
                (c.line + (check ? QStringLiteral(" checked") : QStringLiteral(" unchecked"))).toStdString());
            Receive(c.line + QLatin1Char('\r'));
            EXPECT_EQ(ClientGetsBeforeEnd(), check ? c.checkOn : c.checkOff);
        }
    }
}

// A station heard after the idle: the receiver made a blank (or a stray
// character and a blank) of it. Clients must see the real source callsign,
// or their acknowledgement goes to " G4QQQ" and its sender never knows it.
TEST_F(InboundTest, NoiseInFrontOfTheSourceCallsignNeverReachesTheClients)
{
    frmPSK& w = LoadedWithClient();
    const QString packet = QStringLiteral("G4QQQ>APRS::N0CALL-1 :ping{21");
    for (const QString& noise : {QStringLiteral(" "), QStringLiteral("t "), QStringLiteral("\x01 ")}) {
        Receive(noise + packet + QLatin1Char('\r'));
        EXPECT_EQ(ClientGetsBeforeEnd(), (packet + QLatin1Char('\r')).toLatin1()) << noise.toStdString();
    }
    // With the frame check on, the suffix still verifies: it covers the packet only.
    w.setBlnCheckCrc(true);
    // The suffix is worked out without the noise, so noise must be dropped before the check or the
    // line would be refused.
    Receive(QStringLiteral(" ") + packet + FrameCheckSuffix(packet) + QLatin1Char('\r'));
    EXPECT_EQ(ClientGetsBeforeEnd(), (packet + QLatin1Char('\r')).toLatin1());
}

// A packet whose source was lost in noise: a client would take whatever
// stands before the ">" for the sender. Drops are said with the counts so
// far: at once, then at most once a minute, and the rest at close.
TEST_F(InboundTest, MalformedAddressHeaderNeverReachesTheClientsAndIsSaid)
{
    frmPSK& w = LoadedWithClient();
    StderrCapture err;
    Receive(QStringLiteral(">APY300:@231313z0619.91S/10647.13E_\r"));
    Receive(QStringLiteral("G4XYZ>AP\x01RS:>control byte\rG4XYZ>AP RS:>blank\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "");
    const std::string first = "sonvale: received lines dropped so far: 1 with a malformed address header.\n";
    EXPECT_EQ(err.text().toStdString(), first);

    w.lngTick += 60;
    Receive(QStringLiteral("G4XYZ-123>APRS:>SSID too long\r"));
    const std::string minuteOn
        = "sonvale: received lines dropped so far: 4 with a malformed address header.\n";
    EXPECT_EQ(err.text().toStdString(), first + minuteOn);
    Receive(QStringLiteral("-1>APRS:>no callsign\r"));
    EXPECT_EQ(err.text().toStdString(), first + minuteOn);
    CloseWindow();
    EXPECT_EQ(
        err.text().toStdString(),
        first + minuteOn + "sonvale: received lines dropped in all: 5 with a malformed address header.\n");
}

TEST_F(InboundTest, OnlyMyMessagesPassesMessagesAddressedToThisStation)
{
    frmPSK& w = LoadedWithClient();
    w.setStrCallsign(QStringLiteral("G4ABC-1"));
    const struct {
        const char* line;
        bool passesWhenOn;
    } cases[] = {
        {"G4XYZ>APRS::G4ABC-7  :to us", true},
        {"G4XYZ>APRS::G4ABCD   :to a longer call", true},
        {"G4ABC-9>APRS::G4XYZ-5  :from us", false},
        {"G4XYZ>APRS::G4QQQ    :elsewhere", false},
        {"G4XYZ>APRS:>status", true},
    };
    // With the switch off every case passes, which shows that the filter alone holds back the two
    // lines marked false.
    for (bool only : {false, true}) {
        w.blnOnlyMyMessages = only;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.line) + (only ? " on" : " off"));
            Receive(Latin1(c.line) + QLatin1Char('\r'));
            const QByteArray expected = !only || c.passesWhenOn ? QByteArray(c.line) + "\r" : QByteArray();
            EXPECT_EQ(ClientGetsBeforeEnd(), expected);
        }
    }
    // The filter looks at the line after its suffix has gone.
    w.blnOnlyMyMessages = true;
    const QString toUs = QStringLiteral("G4XYZ>APRS::G4ABC :x");
    Receive(toUs + FrameCheckSuffix(toUs) + QLatin1Char('\r'));
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4XYZ>APRS::G4ABC :x\r");
}

// A station's packet cut off mid-line, then another station's whole packet:
// the clients got the two joined, a false packet under the first callsign.
// The modem says where the signal went (message 2028, in order with the
// characters); the unfinished line is dropped, with one line on standard
// error, while the window keeps showing what was heard.
TEST_F(InboundTest, ALineTheSignalBrokeOffIsDroppedNotJoinedToTheNext)
{
    frmPSK& w = LoadedWithClient();
    const struct {
        const char* name;
        QString after;  // what is heard once the signal has gone
        const char* clientGets;
    } cases[] = {
        {"another station's packet", QStringLiteral("N0RX>APRS:>next whole packet\r"),
         "N0RX>APRS:>next whole packet\r"},
        {"only a carriage return", QStringLiteral("\r"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receive(QStringLiteral("N9RX>APRS:>this packet is c"));
        StderrCapture stderrText;
        PostModemMessage(w.hWnd(), MSG_PSK_RX_LINE_BROKEN,
                         static_cast<int32_t>(psk31::LineBreak::SquelchClosed), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(
            stderrText.text().count(QStringLiteral("sonvale: received packet cut off (the squelch closed): "
                                                   "27 characters dropped, not passed on")),
            1)
            << stderrText.text().toStdString();
        Receive(c.after);
        EXPECT_EQ(ClientGetsBeforeEnd(), c.clientGets);
    }
    EXPECT_TRUE(QString::fromStdString(RxText()).contains(QStringLiteral("N9RX>APRS:>this packet is cN0RX")));
}

// Noise gathered between transmissions, without the shape of a packet, goes
// without a word; another receive channel's break leaves this line alone.
TEST_F(InboundTest, OnlyAPacketCutOffIsReported)
{
    frmPSK& w = LoadedWithClient();
    Receive(QStringLiteral("e t "));
    StderrCapture stderrText;
    EXPECT_EQ(w.WindowProc(w.hWnd(), MSG_PSK_RX_LINE_BROKEN, 2, 0), 0);
    EXPECT_EQ(stderrText.text(), QString());
    Receive(QStringLiteral("G>A:kept"));
    w.WindowProc(w.hWnd(), MSG_PSK_RX_LINE_BROKEN, 2, 1);
    Receive(QStringLiteral("\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "G>A:kept\r");
}

// The watchdog restarts a sound card that stopped mid-packet: the first
// packet after the restart arrived cut or joined to the one before.
TEST_F(InboundTest, ASoundCardRestartDropsTheUnfinishedLine)
{
    frmPSK& w = LoadedWithClient();
    Receive(QStringLiteral("N9RX>APRS:>before the outage"));
    ASSERT_TRUE(w.StartSoundCard(false));
    QCoreApplication::processEvents();
    Receive(QStringLiteral("N7RX>APRS:>after recovery 00\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "N7RX>APRS:>after recovery 00\r");
}

// The window shows only what came after the clear, but the line goes on from "G>A:ab" and reaches
// the client whole.
TEST_F(InboundTest, ClearEmptiesTheWindowButKeepsTheLine)
{
    frmPSK& w = LoadedWithClient();
    Receive(QStringLiteral("G>A:ab"));
    w.mnuClear->trigger();
    EXPECT_EQ(RxText(), "");
    Receive(QStringLiteral("c\r"));
    EXPECT_EQ(RxText(), "c\r\n");
    EXPECT_EQ(ClientGetsBeforeEnd(), "G>A:abc\r");
}

}  // namespace
