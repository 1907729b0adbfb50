// The transmit path and a PTT that answers in its own time: nothing goes to
// the modem before the radio is keyed, a failed keying keeps the queue and
// is marked once in the receive window, a keying confirmed with nothing left
// to send is released, and a PTT lost mid-transmission ends it and keeps
// what waits.
#include <QPushButton>

#include "ModemFixture.h"
#include "ptt/PttSwitch.h"

namespace {

const QString kFailedBanner = QStringLiteral("----------- PTT FAILED: NOT TRANSMITTING -----------");
const QString kLostBanner = QStringLiteral("---------- PTT LOST: TRANSMISSION ABORTED ----------");

void Queue(frmPSK& w, const QString& line)
{
    w.strTxQueue += line + QLatin1Char('\r');
    w.FlushTxQueue();
}

class PttKeyingTest : public ModemFixture {};

}  // namespace

TEST_F(PttKeyingTest, NothingGoesOutUntilTheRadioIsKeyedAndAFailureKeepsTheQueue)
{
    frmPSK& w = Idle();
    modem->pttAnswer = PttState::Keying;
    Queue(w, QStringLiteral("W1AW>APRS:hi"));
    EXPECT_TRUE(modem->matching("fnStartTX").empty());
    EXPECT_TRUE(modem->matching("fnSendTX").empty());
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_EQ(w.strTxQueue, QStringLiteral("W1AW>APRS:hi\r"));

    // Failed, twice in a spell: marked once; the line still waits.
    modem->pttAnswer = PttState::Failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        w.PttNewsArrived(static_cast<int32_t>(PttNews::KeyFailed));
        TickWithData(w);
    }
    EXPECT_EQ(LinesReading(w, kFailedBanner), 1);
    EXPECT_TRUE(modem->matching("fnStartTX").empty());
    EXPECT_EQ(w.strTxQueue, QStringLiteral("W1AW>APRS:hi\r"));

    // Keyed at last: the line goes at once, behind its preamble.
    modem->pttAnswer = PttState::Keyed;
    w.PttNewsArrived(static_cast<int32_t>(PttNews::Keyed));
    EXPECT_EQ(modem->matching("fnStartTX").size(), 1u);
    EXPECT_EQ(modem->matching("fnSendTXString"),
              (std::vector<std::string>{"fnSendTXString(\"\\rPRE\\rW1AW>APRS:hi\\r\")"}));
    EXPECT_TRUE(w.blnTransmitting);
    EXPECT_TRUE(w.strTxQueue.isEmpty());
    EXPECT_TRUE(modem->matching("fnReleasePtt").empty());

    // A new spell of failures is marked again.
    w.EndTxMode();
    w.PttNewsArrived(static_cast<int32_t>(PttNews::KeyFailed));
    EXPECT_EQ(LinesReading(w, kFailedBanner), 2);
}

TEST_F(PttKeyingTest, AKeyingConfirmedWithNothingToSendIsReleased)
{
    frmPSK& w = Idle();
    modem->pttAnswer = PttState::Keying;
    Queue(w, QStringLiteral("W1AW>APRS:hi"));
    w.strTxQueue.clear();  // dropped meanwhile (a restart, an abort)
    modem->pttAnswer = PttState::Keyed;
    w.PttNewsArrived(static_cast<int32_t>(PttNews::Keyed));
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_EQ(modem->matching("fnReleasePtt").size(), 1u);
}

TEST_F(PttKeyingTest, ALostPttEndsTheTransmissionAndKeepsTheWaitingLines)
{
    frmPSK& w = Idle();
    Queue(w, QStringLiteral("W1AW>APRS:first"));
    ASSERT_TRUE(w.blnTransmitting);
    w.strTxQueue += QStringLiteral("W1AW>APRS:second\r");  // waits for the next transmission
    w.PttNewsArrived(static_cast<int32_t>(PttNews::Lost));
    EXPECT_EQ(modem->matching("fnAbortTX").size(), 1u);
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_EQ(w.strTxQueue, QStringLiteral("W1AW>APRS:second\r"));
    EXPECT_EQ(LinesReading(w, kLostBanner), 1);
}

TEST_F(PttKeyingTest, TheTxButtonWaitsForTheKey)
{
    frmPSK& w = Idle();
    modem->pttAnswer = PttState::Keying;
    w.cmdTx->click();
    EXPECT_FALSE(w.blnTransmitting);
    EXPECT_TRUE(modem->matching("fnStartTX").empty());
    modem->pttAnswer = PttState::Keyed;
    w.PttNewsArrived(static_cast<int32_t>(PttNews::Keyed));
    EXPECT_TRUE(w.blnTransmitting);
    EXPECT_EQ(modem->matching("fnStartTX").size(), 1u);
}
