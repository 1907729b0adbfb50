// The transmit path's bounds: only whole lines reach the modem, the airtime
// that may wait and the length of one transmission are limited, a modem that
// never ends is aborted, and every drop of queued text is said.
#include <gtest/gtest.h>
#include <QPlainTextEdit>

#include "ModemFixture.h"
#include "gateway/RxWindow.h"
#include "modem/TxLimits.h"

namespace {

using Calls = std::vector<std::string>;

// Airtime of a line as the modem sends it: 'e' is 4 bits with its gap, 'A'
// 9, a carriage return 7.
TEST(TxAirtime, BitsAreVaricodeWordsWithTheirGaps)
{
    EXPECT_EQ(AirtimeBits(QStringLiteral("e")), 4);
    EXPECT_EQ(AirtimeBits(QStringLiteral("A")), 9);
    EXPECT_EQ(AirtimeBits(QStringLiteral("\r")), 7);
    EXPECT_EQ(AirtimeBits(QStringLiteral("eA\r")), 20);
    EXPECT_EQ(SecondsToBits(600), 18750);
    EXPECT_EQ(SecondsToBits(1), 31);  // 31.25 rounded down
    EXPECT_DOUBLE_EQ(BitsToSeconds(125), 4.0);
    // An 80-character APRS line takes about 25 s.
    const QString line
        = QStringLiteral("N0CALL-1>APX218::G4ABC-7  :Net tonight at 19:30 on 14.070 MHz{42 abcdefghij\r");
    EXPECT_NEAR(BitsToSeconds(AirtimeBits(line)), 25.0, 6.0);
}

TEST(TxAirtime, WholeLinesThatFitNeverCutALine)
{
    const QString queue = QStringLiteral("ee\reee\re\r");  // 15, 19 and 11 bits; 3, 4 and 2 characters
    const struct {
        qsizetype maxChars;
        int64_t maxBits;
        qsizetype taken;
    } cases[] = {
        {100, 1000, 9}, {9, 45, 9},   {8, 1000, 7}, {100, 44, 7}, {7, 34, 7},
        {6, 1000, 3},   {100, 33, 3}, {2, 1000, 0}, {100, 14, 0}, {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WholeLinesThatFit(queue, c.maxChars, c.maxBits), c.taken) << c.maxChars << " " << c.maxBits;
    EXPECT_EQ(WholeLinesThatFit(QStringLiteral("no line end"), 100, 1000), 0);
    EXPECT_EQ(WholeLinesThatFit(QStringLiteral("a\rhalf"), 100, 1000), 2);
}

class TxLimitsTest : public ModemFixture {
protected:
    static void Busy(frmPSK& w) { w.lngLastSignalTick = w.lngTick; }
    static inline const QString kRefused
        = QStringLiteral("------------ TX QUEUE FULL: LINE REFUSED -----------");
    static inline const QString kWatchdog
        = QStringLiteral("---------- TX WATCHDOG: TRANSMISSION ABORTED --------");
};

// The modem takes only part of what waits (its buffer is nearly full, or
// the card is away): whole lines go, the rest waits whole for a later flush.
TEST_F(TxLimitsTest, WhatTheModemCannotTakeYetStaysQueuedWholeLineByLine)
{
    frmPSK& w = Idle();
    Busy(w);
    w.SendLine(QStringLiteral("A>B:one"));
    w.SendLine(QStringLiteral("A>B:two"));
    w.SendLine(QStringLiteral("A>B:three"));
    modem->txSpace = 5 + 8 + 4;  // "\rPRE\r", the first line and half the second
    ++w.lngTick;
    ++w.lngTick;
    w.FlushTxQueue();
    EXPECT_EQ(modem->calls,
              (Calls{"fnStartTX(0)", "fnSendTXString(\"\\rPRE\\rA>B:one\\r\")", "fnSendTXCharacter(1, -1)"}));
    EXPECT_EQ(w.strTxQueue, QStringLiteral("A>B:two\rA>B:three\r"));

    modem->clear();
    modem->txSpace = 0;
    w.FlushTxQueue();
    EXPECT_TRUE(modem->calls.empty());

    modem->txSpace = 1000;
    w.FlushTxQueue();
    EXPECT_EQ(modem->calls,
              (Calls{"fnSendTXString(\"A>B:two\\rA>B:three\\r\")", "fnSendTXCharacter(1, -1)"}));
    EXPECT_TRUE(w.strTxQueue.isEmpty());
}

TEST_F(TxLimitsTest, WithNoRoomInTheModemNoTransmissionStarts)
{
    frmPSK& w = Idle();
    modem->txSpace = 0;  // no audio running
    w.SendLine(QStringLiteral("A>B:waits"));
    EXPECT_TRUE(modem->calls.empty());
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_EQ(w.strTxQueue, QStringLiteral("A>B:waits\r"));
}

// Everything accepted and not yet sent counts: the queue, what the modem
// holds. A line that would take it past TX_QUEUE_SECONDS is refused whole,
// on standard error and in the receive window; up to the limit exactly is
// accepted.
TEST_F(TxLimitsTest, LineThatWouldPassTheQueueLimitIsRefusedWhole)
{
    frmPSK& w = Idle();
    Busy(w);
    w.lngTxQueueSeconds = 10;  // 312 bits
    const QString line = QStringLiteral("A>B:x");
    const int64_t lineBits = AirtimeBits(line + QLatin1Char('\r'));
    w.SendLine(line);
    ASSERT_EQ(w.strTxQueue, line + QLatin1Char('\r'));

    modem->txBitsRemaining = static_cast<int32_t>(312 - 2 * lineBits);
    w.SendLine(line);
    EXPECT_EQ(w.strTxQueue, (line + QLatin1Char('\r')).repeated(2)) << "exactly at the limit";

    modem->txBitsRemaining += 1;
    w.strTxQueue = line + QLatin1Char('\r');
    ::testing::internal::CaptureStderr();
    w.SendLine(QStringLiteral("A>B:x"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.strTxQueue, line + QLatin1Char('\r'));
    EXPECT_NE(said.find("client line refused"), std::string::npos) << said;
    EXPECT_NE(said.find("TX_QUEUE_SECONDS = 10"), std::string::npos) << said;
    EXPECT_NE(said.find(": A>B:x"), std::string::npos) << said;
    EXPECT_EQ(LinesReading(w, kRefused), 1);
}

TEST_F(TxLimitsTest, LineLongerThanOneTransmissionMayBeIsRefused)
{
    frmPSK& w = Idle();
    w.lngTxMaxSeconds = 60;  // 1875 bits, 96 of them preamble and end
    ::testing::internal::CaptureStderr();
    w.SendLine(QStringLiteral("A>B:")
               + QString(250, QLatin1Char('A')));  // 2250 bits, inside the 300 characters a receiver takes
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w.strTxQueue.isEmpty());
    EXPECT_TRUE(modem->calls.empty());
    EXPECT_NE(said.find("TX_MAX_SECONDS = 60"), std::string::npos) << said;
}

// A flood keeps lines coming while one transmission is on the air: it is
// never extended past TX_MAX_SECONDS. The next line waits, the transmission
// ends after the line on the air, and the waiting line goes out behind a new
// preamble.
TEST_F(TxLimitsTest, TransmissionIsNeverExtendedPastItsLimit)
{
    frmPSK& w = Idle();
    w.lngTxMaxSeconds = 100;  // 3125 bits
    w.SendLine(QStringLiteral("A>B:first"));
    ASSERT_TRUE(w.blnTransmitting);
    modem->clear();

    // 80 s later the modem still holds 15 s of text: 95 s and the end of
    // about 3 s leave no room for another line of 2.7 s.
    w.lngTick += 80;
    modem->txBitsRemaining = static_cast<int32_t>(SecondsToBits(15));
    w.SendLine(QStringLiteral("A>B:second"));
    EXPECT_TRUE(modem->calls.empty());
    EXPECT_EQ(w.strTxQueue, QStringLiteral("A>B:second\r"));

    // A short line still fits while there is room.
    modem->txBitsRemaining = static_cast<int32_t>(SecondsToBits(5));
    w.FlushTxQueue();
    EXPECT_EQ(modem->calls, (Calls{"fnSendTXString(\"A>B:second\\r\")", "fnSendTXCharacter(1, -1)"}));

    modem->clear();
    modem->txBitsRemaining = static_cast<int32_t>(SecondsToBits(15));
    w.SendLine(QStringLiteral("A>B:third"));
    EXPECT_TRUE(modem->calls.empty());
    w.lngTick += 15;
    modem->txBitsRemaining = 0;
    w.PskStatusChange(0);  // the modem ended the transmission
    ASSERT_FALSE(w.blnTransmitting);
    w.FlushTxQueue();
    EXPECT_EQ(modem->calls, (Calls{"fnStartTX(0)", "fnSendTXString(\"\\rPRE\\rA>B:third\\r\")",
                                   "fnSendTXCharacter(1, -1)"}));
}

// A modem that never reports the end: asked to end at TX_MAX_SECONDS,
// aborted 30 s later with what waited dropped, and the user told why.
TEST_F(TxLimitsTest, ModemThatNeverEndsIsAbortedThirtySecondsPastTheLimit)
{
    frmPSK& w = Idle();
    w.lngTxMaxSeconds = 60;
    w.SendLine(QStringLiteral("A>B:stuck"));
    ASSERT_TRUE(w.blnTransmitting);
    const int32_t keyedAt = w.lngTick;
    modem->txBitsRemaining = 40;
    Busy(w);
    w.SendLine(QStringLiteral("A>B:waiting"));
    modem->clear();

    ::testing::internal::CaptureStderr();
    std::vector<int32_t> stops;
    std::vector<int32_t> aborts;
    while (w.lngTick < keyedAt + 100) {
        const std::size_t before = modem->calls.size();
        TickWithData(w);
        for (std::size_t i = before; i < modem->calls.size(); ++i) {
            if (modem->calls[i] == "fnStopTX()")
                stops.push_back(w.lngTick - keyedAt);
            if (modem->calls[i] == "fnAbortTX()")
                aborts.push_back(w.lngTick - keyedAt);
        }
        w.lngLastSignalTick = w.lngTick;  // a busy channel: nothing new starts
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(stops, std::vector<int32_t>{60});
    EXPECT_EQ(aborts, std::vector<int32_t>{91});
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_TRUE(w.strTxQueue.isEmpty());
    EXPECT_EQ(LinesReading(w, kEndBanner), 1);
    EXPECT_EQ(LinesReading(w, kWatchdog), 1);
    EXPECT_NE(said.find("transmitter watchdog"), std::string::npos) << said;
    EXPECT_NE(said.find("dropped 1 queued line(s)"), std::string::npos) << said;
}

TEST_F(TxLimitsTest, EveryDropOfQueuedTextIsSaid)
{
    const struct {
        const char* name;
        std::function<void(frmPSK&)> drop;
        const char* said;
    } ways[] = {
        {"restart", [](frmPSK& w) { w.StartSoundCard(false); },
         "sound card restart: dropped 1 queued line(s) and 2.0 s"},
        {"abort", [](frmPSK& w) { w.cmdTx_Click(); },
         "transmission aborted: dropped 1 queued line(s) and 2.0 s"},
        {"close", [](frmPSK& w) { w.Form_Unload(); }, "program closed: dropped 1 queued line(s) and 2.0 s"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        frmPSK& w = Idle();
        w.SendLine(QStringLiteral("A>B:on air"));
        Busy(w);
        w.SendLine(QStringLiteral("A>B:waiting"));
        modem->txBitsRemaining = static_cast<int32_t>(SecondsToBits(2));
        ::testing::internal::CaptureStderr();
        way.drop(w);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(way.said), std::string::npos) << said;
        EXPECT_TRUE(w.strTxQueue.isEmpty());
        modem->txBitsRemaining = 0;
        CloseWindow();
    }
}

// Closing stops the card: the line on the air is cut and what waits is
// lost. What the modem still held is named as far as its airtime tells.
TEST_F(TxLimitsTest, CloseWhileTransmittingNamesTheCutLineAndTheLinesWaiting)
{
    const int64_t secondBits = AirtimeBits(QStringLiteral("A>B:two\r"));
    const struct {
        const char* name;
        int64_t modemBits;
        const char* said;
    } cases[] = {
        {"in the first line", secondBits + 10,
         "sonvale: program closed: dropped 1 queued line(s) and 2.4 s of text the modem had not sent: 1 "
         "line(s) "
         "it had not begun and the rest of the line on the air, A>B:one\n"},
        {"between the two", secondBits,
         "sonvale: program closed: dropped 1 queued line(s) and 2.1 s of text the modem had not sent: 1 "
         "line(s) "
         "it had not begun\n"},
        {"in the second line", 10,
         "sonvale: program closed: dropped 1 queued line(s) and 0.3 s of text the modem had not sent: the "
         "rest "
         "of the line on the air, A>B:two\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmPSK& w = Idle();
        w.SendLine(QStringLiteral("A>B:one"));
        modem->txBitsRemaining = static_cast<int32_t>(AirtimeBits(QStringLiteral("A>B:one\r")));
        w.SendLine(QStringLiteral("A>B:two"));
        Busy(w);
        w.SendLine(QStringLiteral("A>B:three"));
        ASSERT_EQ(modem->matching("fnSendTXString").size(), 2u);
        modem->txBitsRemaining = static_cast<int32_t>(c.modemBits);
        ::testing::internal::CaptureStderr();
        CloseWindow();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
        modem->txBitsRemaining = 0;
    }
}

// A client flooding a full queue: the first refusal is said at once with
// its reason and marked in the receive window; the rest of each second is
// one line with a count on the next tick. A quiet second ends the spell.
TEST_F(TxLimitsTest, FloodOfRefusedLinesIsSaidOnceASecondWithACount)
{
    frmPSK& w = Idle();
    w.lngTxQueueSeconds = 10;
    Busy(w);
    for (int i = 0; i < 3; ++i)
        w.SendLine(QStringLiteral("A>B:flood"));
    ASSERT_EQ(w.strTxQueue.count(QLatin1Char('\r')), 3);
    const auto flood = [&](int lines) {
        for (int i = 0; i < lines; ++i)
            w.SendLine(QStringLiteral("A>B:flood"));
    };
    const auto tick = [&] {
        Busy(w);  // the queue stays full
        TickWithData(w);
    };
    ::testing::internal::CaptureStderr();
    flood(1000);
    tick();
    flood(1000);
    tick();
    tick();  // a quiet second
    flood(1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string why
        = "7.7 s of airtime already wait; with this line's 2.6 s that passes [LIMITS] "
          "TX_QUEUE_SECONDS = 10";
    EXPECT_EQ(said, "sonvale: client line refused: " + why + ": A>B:flood\n"
                        + "sonvale: 999 more client line(s) refused in the last second, the last because "
                        + why + "\n"
                        + "sonvale: 1000 more client line(s) refused in the last second, the last because "
                        + why + "\n" + "sonvale: client line refused: " + why + ": A>B:flood\n");
    EXPECT_EQ(LinesReading(w, kRefused), 2);
    EXPECT_EQ(w.strTxQueue.count(QLatin1Char('\r')), 3);
}

// Weeks of transmissions and refusals: the receive window keeps to its
// bound whatever fills it, banners too, and keeps no undo history.
TEST_F(TxLimitsTest, ReceiveWindowStaysBoundedWhateverFillsIt)
{
    for (int received : {0, 14000}) {
        SCOPED_TRACE(received);
        frmPSK& w = Idle();
        for (int i = 0; i < received; ++i)
            w.PskCharReady(i % 50 == 49 ? '\r' : 'a' + i % 26);
        for (int i = 0; i < 2000; ++i) {
            w.StartTxMode();
            w.EndTxMode();
        }
        EXPECT_LE(RxWindowLength(*w.txtRx), 15000 + kEndBanner.size() + 4);
        EXPECT_TRUE(RxWindowText(*w.txtRx).endsWith(kEndBanner + QStringLiteral("\r\n")));
        EXPECT_EQ(w.txtRx->document()->availableUndoSteps(), 0);
        CloseWindow();
    }
}

// The identification's Morse counts like text: a CW text the modem would cut
// (more than 127 characters), or one that alone passes TX_MAX_SECONDS, is
// not sent; the callsign is, and standard error says why once, whether the
// text comes from the profile or the setup dialog.
TEST_F(TxLimitsTest, CwTextTooLongForTheModemOrOneTransmissionGivesWayToTheCallsign)
{
    const struct {
        const char* name;
        QString text;
        std::string said;
    } cases[] = {
        {"short", QStringLiteral("DL1ABC/P"), ""},
        {"127 characters in 36 s", QString(127, QLatin1Char('E')), ""},
        {"128 characters", QString(128, QLatin1Char('E')),
         "sonvale: CWID_TEXT not used: its 128 characters are more than the modem's 127; the CW "
         "identification sends the station callsign DL1ABC alone\n"},
        {"58 s of Morse", QString(40, QLatin1Char('0')), ""},
        {"61 s of Morse", QString(45, QLatin1Char('0')),
         "sonvale: CWID_TEXT not used: its Morse takes 61.4 s, more than one transmission of [LIMITS] "
         "TX_MAX_SECONDS = 60 holds; the CW identification sends the station callsign DL1ABC alone\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool fromProfile : {true, false}) {
            SCOPED_TRACE(fromProfile ? "profile" : "setup dialog");
            WriteProfile(
                // No ports: another program may hold them, and say so on standard error.
                QStringLiteral("[SETUP]\nCALLSIGN=DL1ABC\nCWID_TEXT=%1\n[LIMITS]\nTX_MAX_SECONDS=60\n"
                               "[SERVER]\nPORT=0\n[KISS]\nPORT=0\n[AGW]\nPORT=0\n")
                    .arg(fromProfile ? c.text : QString()));
            ::testing::internal::CaptureStderr();
            frmPSK& w = MakeWindow();
            w.setStrCwidText(c.text);
            w.setStrCwidText(QStringLiteral("DL1ABC"));
            w.setStrCwidText(c.text);  // the same text again: said before
            w.lngLastSignalTick = -100;
            modem->clear();
            w.SendCwId();
            w.PskStatusChange(0);
            w.SendCwId();
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
            const std::string sent
                = "fnSetCWIDString(\"" + (c.said.empty() ? c.text.toStdString() : "DL1ABC") + "\")";
            EXPECT_EQ(modem->matching("fnSetCWIDString"), Calls(2, sent));
            CloseWindow();
        }
    }
}

// An identification that falls due on a busy channel goes ahead of every
// line not yet on the air: here between the first and the second line of
// one flush, PSK31 resuming behind a preamble.
TEST_F(TxLimitsTest, DueIdentificationGoesAheadOfTheLinesNotYetOnTheAir)
{
    frmPSK& w = Idle();
    w.setStrCwidText(QStringLiteral("DL1ABC"));
    w.setLngCwIdMins(1);
    Busy(w);
    for (const char* line : {"A>B:one", "A>B:two", "A>B:three"})
        w.SendLine(QString::fromLatin1(line));
    // Due a little before the first line is out.
    const double firstOut = BitsToSeconds(32 + AirtimeBits(QStringLiteral("\rPRE\rA>B:one\r")));
    w.datLastCwId = clockDays - 1 / 1440.0 + (firstOut - 0.1) / 86400;
    w.lngTick += 2;
    modem->clear();
    w.FlushTxQueue();
    EXPECT_EQ(modem->calls,
              (Calls{"fnStartTX(0)", "fnSendTXString(\"\\rPRE\\rA>B:one\\r\")", "fnSetCWIDString(\"DL1ABC\")",
                     "fnSendTXCharacter(2, -1)", "fnSendTXString(\"\\rPRE\\rA>B:two\\rA>B:three\\r\")",
                     "fnSendTXCharacter(1, -1)"}));
    EXPECT_NEAR((w.datLastCwId - clockDays) * 86400, firstOut, 0.01);

    // A line that comes while the one before is on the air waits behind a
    // due identification too.
    modem->clear();
    clockDays = w.datLastCwId + 1 / 1440.0 + 1 / 86400.0;
    modem->txBitsRemaining = 20;
    w.SendLine(QStringLiteral("A>B:four"));
    EXPECT_EQ(modem->calls, (Calls{"fnSetCWIDString(\"DL1ABC\")", "fnSendTXCharacter(2, -1)",
                                   "fnSendTXString(\"\\rPRE\\rA>B:four\\r\")", "fnSendTXCharacter(1, -1)"}));
}

// Where the transmission on the air has no room left for it, the
// identification goes in one of its own as soon as that one ends, not ten
// ticks later: ahead of the line that waited, or alone.
TEST_F(TxLimitsTest, IdentificationWithNoRoomLeftGoesRightAfterInATransmissionOfItsOwn)
{
    for (bool lineWaits : {true, false}) {
        SCOPED_TRACE(lineWaits ? "a line waits" : "nothing waits");
        frmPSK& w = Idle();
        w.lngTxMaxSeconds = 60;
        w.setStrCwidText(QStringLiteral("DL1ABC"));
        w.setLngCwIdMins(1);
        w.datLastCwId = clockDays;
        w.SendLine(QStringLiteral("A>B:one"));
        ASSERT_TRUE(w.blnTransmitting);
        // 48 s on the air and 5 s still in the modem: room for a line, none
        // for the identification's 7 s.
        w.lngTick += 48;
        w.intCwIdCheck = 9;
        modem->txBitsRemaining = static_cast<int32_t>(SecondsToBits(5));
        clockDays += 2 / 1440.0;
        modem->clear();
        if (lineWaits)
            w.SendLine(QStringLiteral("A>B:two"));
        TickWithData(w);  // a check
        EXPECT_EQ(modem->calls, Calls{});
        EXPECT_EQ(w.strTxQueue, lineWaits ? QStringLiteral("A>B:two\r") : QString());

        modem->txBitsRemaining = 0;
        w.PskStatusChange(0);
        TickWithData(w);  // the next tick, no check
        const Calls own
            = lineWaits ? Calls{"fnSetCWIDString(\"DL1ABC\")", "fnStartTX(0)", "fnSendTXCharacter(2, -1)",
                                "fnSendTXString(\"\\rPRE\\rA>B:two\\r\")", "fnSendTXCharacter(1, -1)"}
                        : Calls{"fnSetCWIDString(\"DL1ABC\")", "fnStartTX(0)", "fnSendTXCharacter(2, -1)",
                                "fnSendTXCharacter(1, -1)"};
        EXPECT_EQ(modem->calls, own);
        CloseWindow();
    }
}

TEST_F(TxLimitsTest, LimitsAreWrittenAfterTheServerSectionAndUnusableValuesFallBack)
{
    frmPSK& w = MakeWindow();
    const QString profile = ReadProfile();
    EXPECT_LT(profile.indexOf(QStringLiteral("[SERVER]")), profile.indexOf(QStringLiteral("[LIMITS]")))
        << profile.toStdString();
    EXPECT_TRUE(
        profile.contains(QStringLiteral("[LIMITS]\r\nTX_QUEUE_SECONDS=600\r\nTX_MAX_SECONDS=900\r\n")))
        << profile.toStdString();
    EXPECT_EQ(w.lngTxQueueSeconds, 600);
    EXPECT_EQ(w.lngTxMaxSeconds, 900);
    CloseWindow();

    const struct {
        const char* queue;
        const char* max;
        int32_t heldQueue;
        int32_t heldMax;
    } cases[] = {
        {"120", "300", 120, 300}, {"-5", "0", 600, 900},          {"9", "59", 600, 900},
        {"10", "60", 10, 60},     {"86400", "86401", 86400, 900}, {"lots", "1e9", 600, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.queue) + " " + c.max);
        WriteProfile(QStringLiteral("[LIMITS]\nTX_QUEUE_SECONDS=%1\nTX_MAX_SECONDS=%2\n")
                         .arg(QString::fromLatin1(c.queue), QString::fromLatin1(c.max)));
        const frmPSK& loaded = MakeWindow();
        EXPECT_EQ(loaded.lngTxQueueSeconds, c.heldQueue);
        EXPECT_EQ(loaded.lngTxMaxSeconds, c.heldMax);
        EXPECT_TRUE(
            ReadProfile().contains(QStringLiteral("TX_QUEUE_SECONDS=") + QString::fromLatin1(c.queue)));
        CloseWindow();
    }
}

}  // namespace
