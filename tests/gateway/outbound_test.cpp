// Client to air: client lines trimmed, filtered, protected and queued.
#include <QAction>
#include <QRandomGenerator>

#include "GatewayWindow.h"

namespace {

class OutboundTest : public GatewayWindowTest {
protected:
    // A signal was heard this tick: the channel is busy, so what is queued
    // stays in the queue for the test to read.
    void HoldChannelBusy(frmPSK& w)
    {
        w.blnUseDcd = true;
        w.lngLastSignalTick = w.lngTick;
    }
};

TEST_F(OutboundTest, LinesInOneSegmentAreQueuedInOrderEachWithItsOwnSuffix)
{
    frmPSK& w = LoadedWithClient();
    // This has to come before the lines are sent, or a free channel could take them out of the
    // queue before they are read.
    HoldChannelBusy(w);
    w.setBlnAddCrc(true);
    // The first line ends in CR LF, and its line feed must not become the start of the next line.
    // The middle line has neither arrow nor colon and is dropped, which leaves two carriage
    // returns to wait for.
    client->send("G4ABC>APRS,WIDE2-2,qAR:one\r\nno packet shape\rG4ABC>APRS*:two\r");
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.count(QLatin1Char('\r')) == 2; }));
    // Reference digits from an independent CRC-32 of the trimmed lines.
    EXPECT_EQ(w.strTxQueue.toStdString(), "G4ABC>APRS:one^2F18\rG4ABC>APRS:two^238F\r");
    // Nothing goes back to any client.
    EXPECT_EQ(ClientGetsBeforeEnd(), "");
}

// Random bytes now and then hold ">" before ":". Such a "line" must neither
// go on the air with its NULs and control bytes nor fill the queue so that a
// real packet after it is refused.
TEST_F(OutboundTest, RandomBytesFromAClientNeverReachTheQueue)
{
    frmPSK& w = LoadedWithClient();
    HoldChannelBusy(w);
    w.setBlnAddCrc(false);
    QRandomGenerator random(31);
    QByteArray junk(100 * 1024, '\0');
    for (char& c : junk)
        c = static_cast<char>(random.bounded(256));
    client->send(junk.left(4000) + "\r" + junk + "\rG4ABC>APRS:>after the junk\r");
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.contains(QStringLiteral("after the junk")); }))
        << w.strTxQueue.size() << " characters queued";
    EXPECT_EQ(w.strTxQueue.toStdString(), "G4ABC>APRS:>after the junk\r");
}

TEST_F(OutboundTest, DroppedClientLinesAreSaidWithTheirCountsWhenTheClientCloses)
{
    frmPSK& w = LoadedWithClient();
    HoldChannelBusy(w);
    StderrCapture err;
    client->send("no packet shape\r>APY300:@231313z0619.91S/10647.13E_\rG4 ABC>APRS:>x\rG4ABC>APRS:>fine\r");
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.contains(QStringLiteral(">fine")); }));
    EXPECT_EQ(err.text(), QString());  // nothing while the client is there
    const std::string peer = "127.0.0.1:" + std::to_string(client->socket.localPort());
    client->socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return !err.text().isEmpty(); }));
    EXPECT_EQ(err.text().toStdString(), "sonvale: line client " + peer
                                            + " closed; lines dropped: 1 without packet shape, "
                                              "2 with a malformed address header.\n");
}

TEST_F(OutboundTest, QueuedLineEndsInACarriageReturnAlone)
{
    frmPSK& w = MakeWindow();
    HoldChannelBusy(w);
    w.setBlnAddCrc(false);
    // A packet with nothing after its colon is still a packet and is queued.
    w.SendLine(QStringLiteral("G4ABC>APRS:"));
    w.SendLine(QStringLiteral("G4ABC>APRS:test"));
    EXPECT_EQ(w.strTxQueue.toStdString(), "G4ABC>APRS:\rG4ABC>APRS:test\r");
}

// A line longer than a receiving gateway takes would go on the air for
// minutes and be thrown away as noise at the far end; the frame check suffix
// counts, as it goes on the air too.
TEST_F(OutboundTest, LineLongerThanAReceiverTakesStaysOffTheAir)
{
    frmPSK& w = MakeWindow();
    HoldChannelBusy(w);
    const QString header = QStringLiteral("G4ABC>APRS:>");
    const QString longest = header + QString(300 - 5 - header.size(), QLatin1Char('x'));
    const QString tooLong = longest + QLatin1Char('x');
    w.setBlnAddCrc(true);
    EXPECT_EQ(w.SendLine(tooLong), LineDrop::TooLong);
    EXPECT_EQ(w.strTxQueue, QString());
    EXPECT_EQ(w.SendLine(longest), std::nullopt);
    EXPECT_EQ(w.strTxQueue.size(), 301);  // 300 on the air and the carriage return
    w.strTxQueue.clear();
    w.setBlnAddCrc(false);
    EXPECT_EQ(w.SendLine(tooLong), std::nullopt) << "without the suffix it fits";
}

TEST_F(OutboundTest, OnlyMyMessagesLetsOnlyThisStationsMessagesOut)
{
    frmPSK& w = MakeWindow();
    HoldChannelBusy(w);
    w.setBlnAddCrc(false);
    w.setStrCallsign(QStringLiteral("G4ABC-1"));
    // A message has a second colon right after the first. The third case alone is a message from
    // another station; positions and status texts are not messages, so the filter lets them pass
    // whoever sent them.
    const struct {
        const char* line;
        bool queuedWhenOn;
    } cases[] = {
        {"G4ABC-9>APRS::G4XYZ-5  :from us", true},
        {"G4ABC>APRS::G4XYZ-5  :from us without SSID", true},
        {"G4XYZ>APRS::G4ABC-1  :from another", false},
        {"G4XYZ>APRS:!5100.00N/00010.00W-position of another", true},
        {"G4XYZ>APRS:>status of another", true},
    };
    for (bool only : {false, true}) {
        w.blnOnlyMyMessages = only;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.line) + (only ? " on" : " off"));
            // The busy channel keeps earlier lines in the queue, so each case starts by emptying
            // it.
            w.strTxQueue.clear();
            w.SendLine(QString::fromLatin1(c.line));
            // The conditional operator binds weaker than ||, so the line is expected when the
            // filter is off or the case allows it, and an empty queue otherwise.
            EXPECT_EQ(w.strTxQueue.toStdString(), !only || c.queuedWhenOn ? std::string(c.line) + "\r" : "");
        }
    }
}

TEST_F(OutboundTest, OnlyMyMessagesMenuTogglesSavesAndTicks)
{
    frmPSK& w = MakeWindow();
    ASSERT_FALSE(w.blnOnlyMyMessages);
    for (bool expected : {true, false}) {
        w.mnuOnlyMyMessages->trigger();
        EXPECT_EQ(w.blnOnlyMyMessages, expected);
        EXPECT_EQ(w.mnuOnlyMyMessages->isChecked(), expected);
        // The profile is read while the window is still open, so the setting must be saved at the
        // click and not at close.
        EXPECT_TRUE(ReadProfile().contains(expected ? QStringLiteral("ONLY_MY_MESSAGES=TRUE")
                                                    : QStringLiteral("ONLY_MY_MESSAGES=FALSE")));
    }
}

}  // namespace
