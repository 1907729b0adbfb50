// What the program sends, shown as it goes on the air: in the receive window
// between the banners, character by character once the engine has made its
// audio, and marked in the transmit window; never taken for received text.
// The program drives the real engine here, its audio made as fast as it can
// be computed, and every event the engine reports reaches the window as its
// message, as the notification pump delivers it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include "ClockedEngineModem.h"
#include "ModemFixture.h"
#include "gateway/ClientServer.h"
#include "gateway/FrameRules.h"
#include "gateway/GatewayTestSupport.h"
#include "gateway/RxWindow.h"
#include "modem/MessageHook.h"
#include "psk31/transmitter.h"

namespace {

class SentTextTest : public ModemFixture {
protected:
    static constexpr double kSecond = 1 / 86400.0;
    static constexpr double kStep = 0.01;  // the clocked engine's audio step

    struct Shown {
        char code;
        double at;         // seconds of audio made when the window heard of it
        QString sentText;  // the receive window's text after the TX START banner then
    };

    frmPSK& StartedOnEngine(const QString& profile)
    {
        WriteProfile(profile);
        auto engine = std::make_unique<ClockedEngineModem>();
        air = engine.get();
        SetModemBackend(std::move(engine));
        frmPSK& w = MakeWindow();
        w.lngTick = 100;
        w.lngLastSignalTick = 0;  // a quiet channel
        return w;
    }

    // Makes `seconds` of audio, every event going to the window as its message.
    void Air(frmPSK& w, double seconds)
    {
        air->RunWithEvents(seconds, [&](const psk31::Event& e) {
            const ModemMessage m = ModemMessageFor(e);
            w.WindowProc(w.hWnd(), m.number, m.wParam, m.lParam);
            if (e.kind == psk31::Event::Kind::Sent)
                shown.push_back({static_cast<char>(e.code), air->now(), SentText(w)});
        });
    }

    // Seconds one tick each, until transmit mode is over (at most 120).
    void TicksUntilReceiving(frmPSK& w)
    {
        for (int s = 0; s < 120 && (s == 0 || w.blnTransmitting); ++s) {
            Air(w, 1.0);
            clockDays += kSecond;
            TickWithData(w);
        }
        EXPECT_FALSE(w.blnTransmitting);
    }

    // Audio until `count` characters have been shown in all.
    void AirUntilShown(frmPSK& w, std::size_t count)
    {
        for (int step = 0; step < 6000 && shown.size() < count; ++step)
            Air(w, kStep);
        ASSERT_EQ(shown.size(), count);
    }

    // The receive window after the TX START banner, with the TX END banner
    // cut off where it follows: what the window showed of the transmission.
    static QString SentText(const frmPSK& w)
    {
        const QString rx = RxWindowText(*w.txtRx);
        const qsizetype start = rx.lastIndexOf(kStartBanner);
        if (start < 0)
            return QStringLiteral("(no TX START banner)");
        QString sent = rx.mid(start + kStartBanner.size() + 2);  // and its line break
        const qsizetype end = sent.indexOf(kEndBanner);
        if (end >= 0)
            sent.truncate(end);
        return sent;
    }

    // How many of the transmit window's first characters are marked as
    // sent, in a colour of their own; -1 if the marking is not that.
    static int MarkedAsSent(const frmPSK& w)
    {
        const QList<QTextEdit::ExtraSelection> marks = w.txtTx->extraSelections();
        if (marks.isEmpty())
            return 0;
        const QTextEdit::ExtraSelection& mark = marks.front();
        const bool ownColour = mark.format.hasProperty(QTextFormat::ForegroundBrush)
                               && mark.format.foreground().color() != w.txtTx->palette().text().color();
        if (marks.size() != 1 || mark.cursor.selectionStart() != 0 || !ownColour)
            return -1;
        return mark.cursor.selectionEnd();
    }

    ClockedEngineModem* air = nullptr;
    std::vector<Shown> shown;
};

// A client's line shows in the receive window as it goes out, behind the
// preamble, between the banners: each character once the engine has made
// the last sample of its Varicode (within one 10 ms step), never earlier.
// None of it is received text: no client gets it, the capture and the
// received line never see it.
TEST_F(SentTextTest, ClientLineShowsAsItGoesOutAndReachesNoClient)
{
    frmPSK& w = StartedOnEngine(
        QStringLiteral("[SETUP]\nCALLSIGN=DL1ABC\nPREAMBLE=APRS TEST\nADD_CRC=TRUE\nAUTO_CAPTURE=TRUE\n"
                       "CWID_INTERVAL=0\n[SERVER]\nPORT=0\n[KISS]\nPORT=0\n[AGW]\nPORT=0\n"));
    TestClient client(w.server().boundPort());
    ASSERT_TRUE(client.connected());
    client.send("DL1ABC-9>APRS,WIDE1-1:QRV DE DL1ABC JO62QM\r");
    ASSERT_TRUE(WaitFor([&] { return w.blnTransmitting; }));
    EXPECT_EQ(SentText(w), QString());

    TicksUntilReceiving(w);
    const QString line = QStringLiteral("DL1ABC-9>APRS:QRV DE DL1ABC JO62QM");
    const QString onAir = QStringLiteral("\rAPRS TEST\r") + line + FrameCheckSuffix(line) + QLatin1Char('\r');
    std::string codes;
    for (const Shown& s : shown)
        codes += s.code;
    ASSERT_EQ(codes, onAir.toStdString());
    QString expected = onAir;
    expected.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    EXPECT_EQ(SentText(w), expected + QStringLiteral("\r\n")) << "then the TX END banner";

    ASSERT_EQ(air->transmissions().size(), 1u);
    const double keyed = air->transmissions()[0].first;
    int64_t bits = psk31::Transmitter::kPreambleSymbols;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        bits += psk31::varicodeBits(static_cast<uint8_t>(onAir.at(i).unicode()));
        const double out = keyed + bits * psk31::kSamplesPerSymbol / static_cast<double>(psk31::kSampleRate);
        EXPECT_GE(shown[i].at, out - 1e-9);
        EXPECT_LE(shown[i].at, out + kStep + 1e-9);
        QString soFar = onAir.left(static_cast<qsizetype>(i) + 1);
        soFar.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
        EXPECT_EQ(shown[i].sentText, soFar);
    }

    EXPECT_TRUE(w.cRxLine.Text().isEmpty());
    EXPECT_EQ(w.cCapture.intState(), 0);
    EXPECT_TRUE(w.labCapture->text().isEmpty());
    // The next line heard is the first thing the client gets.
    const QString heard = QStringLiteral("G4XYZ>APRS:heard");
    for (const QChar c : heard + FrameCheckSuffix(heard) + QLatin1Char('\r'))
        w.PskCharReady(c.unicode());
    ASSERT_TRUE(WaitFor([&] { return client.received.endsWith("G4XYZ>APRS:heard\r"); }));
    EXPECT_EQ(client.received, QByteArray("G4XYZ>APRS:heard\r"));
}

// Typed text goes out behind the reversals: the transmit window greys what
// is out, character by character, while what still waits keeps its colour;
// a Backspace takes back the last character in both windows, whether it
// was out already or not.
TEST_F(SentTextTest, TransmitWindowMarksWhatIsOut)
{
    frmPSK& w
        = StartedOnEngine(QStringLiteral("[SETUP]\nCALLSIGN=DL1ABC\nCWID_INTERVAL=0\n[SERVER]\nPORT=0\n"
                                         "[KISS]\nPORT=0\n[AGW]\nPORT=0\n"));
    w.txtTx->setPlainText(QStringLiteral("AB"));  // typed while receiving
    w.cmdTx_Click();
    QTest::keyClicks(w.txtTx, QStringLiteral("C"));  // while the reversals go out
    EXPECT_EQ(MarkedAsSent(w), 0);

    const struct {
        const char* step;
        std::size_t shownInAll;  // characters the modem has sent by then
        const char* type;        // then typed ("\b": Backspace)
        const char* box;
        int marked;
        const char* sent;  // the receive window since TX START
    } steps[] = {
        {"A is out", 1, "", "ABC", 1, "A"},
        {"B is out, then B is taken back", 2, "\b", "AB", 2, "AB"},
        {"D typed", 2, "D", "ABD", 2, "AB"},
        {"C is out, not in the box", 3, "", "ABD", 2, "ABC"},
        {"the Backspace is out", 4, "", "ABD", 2, "AB"},
        {"D is out", 5, "", "ABD", 3, "ABD"},
        {"D taken back once out", 5, "\b", "AB", 2, "ABD"},
        {"its Backspace is out", 6, "", "AB", 2, "AB"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        AirUntilShown(w, s.shownInAll);
        for (const char* k = s.type; *k; ++k) {
            if (*k == '\b')
                QTest::keyClick(w.txtTx, Qt::Key_Backspace);
            else
                QTest::keyClicks(w.txtTx, QString(QLatin1Char(*k)));
        }
        EXPECT_EQ(w.txtTx->toPlainText(), QString::fromLatin1(s.box));
        EXPECT_EQ(MarkedAsSent(w), s.marked);
        EXPECT_EQ(SentText(w), QString::fromLatin1(s.sent));
    }

    w.cmdRx_Click();  // the modem ends once all is out
    TicksUntilReceiving(w);
    EXPECT_EQ(shown.size(), 6u);
    EXPECT_TRUE(w.txtTx->toPlainText().isEmpty());
    EXPECT_EQ(MarkedAsSent(w), 0);
    EXPECT_EQ(SentText(w), QStringLiteral("AB\r\n")) << "then the TX END banner";
}

// The CW identification shows as it is keyed: each character once its last
// element has been keyed, one after the other, between the banners.
TEST_F(SentTextTest, CwIdentificationShowsAsItIsKeyed)
{
    frmPSK& w
        = StartedOnEngine(QStringLiteral("[SETUP]\nCALLSIGN=DL1ABC\nCWID_TEXT=DL1ABC\nCWID_INTERVAL=1\n"
                                         "[SERVER]\nPORT=0\n[KISS]\nPORT=0\n[AGW]\nPORT=0\n"));
    for (int s = 0; s < 12 && !w.blnTransmitting; ++s) {
        clockDays += kSecond;
        TickWithData(w);
    }
    ASSERT_TRUE(w.blnTransmitting);
    TicksUntilReceiving(w);
    ASSERT_EQ(air->cwIds().size(), 1u);
    ASSERT_EQ(shown.size(), 6u);
    const double dot = 0.06;  // at 20 WPM
    double last = air->cwIds()[0];
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].code, "DL1ABC"[i]);
        EXPECT_GE(shown[i].at, last + 3 * dot) << "at least a dash or a dot and a gap after the one before";
        EXPECT_EQ(shown[i].sentText, QStringLiteral("DL1ABC").left(static_cast<qsizetype>(i) + 1));
        last = shown[i].at;
    }
    EXPECT_EQ(SentText(w), QStringLiteral("DL1ABC\r\n")) << "then the TX END banner";
}

}  // namespace
