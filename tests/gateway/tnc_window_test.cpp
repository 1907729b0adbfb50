// The KISS and AGWPE ports in the running program: their profile keys, the
// one entry their frames share with client lines, and heard lines reaching
// their clients beside the line clients.
#include <QTcpServer>
#include <span>

#include "GatewayWindow.h"
#include "gateway/AgwPacket.h"
#include "gateway/KissFraming.h"
#include "gateway/TncServer.h"

namespace {

QByteArray Wire(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The line must have an AX.25 form and no carriage return; the conversion result is dereferenced
// directly.
QByteArray KissFrameOf(const char* line)
{
    return Wire(KissEncodeData(EncodeAx25(*MonitorLineToFrame(line))));
}

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts the whole program with its KISS and AGWPE ports on free loopback ports. SetUp only writes
// the profile; the ports are read when a test makes the window, so a test may still replace the
// profile or occupy a port before that.
class TncWindowTest : public GatewayWindowTest {
protected:
    void SetUp() override
    {
        GatewayWindowTest::SetUp();
        kissPort = FreeLoopbackPort();
        agwPort = FreeLoopbackPort();
        WriteProfile(
            QStringLiteral("[SETUP]\nCALLSIGN=G4ABC\n[SERVER]\nPORT=0\n[KISS]\nPORT=%1\n[AGW]\nPORT=%2\n")
                .arg(kissPort)
                .arg(agwPort));
    }

    // A signal was heard this tick: what is queued stays for the test to read.
    static void HoldChannelBusy(frmPSK& w)
    {
        w.blnUseDcd = true;
        w.lngLastSignalTick = w.lngTick;
    }

    quint16 kissPort = 0;
    quint16 agwPort = 0;
};

}  // namespace

TEST_F(TncWindowTest, FirstStartWritesBothPortsWithTheirDefaultsAfterTheServerSection)
{
    // Replaces the profile from SetUp with one that lacks both sections, so the program has to add
    // them itself.
    WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n"));
    StderrCapture err;  // another program may hold 8000 or 8001 here; that is no failure
    MakeWindow();
    const QString profile = ReadProfile();
    const qsizetype server = profile.indexOf(QStringLiteral("[SERVER]"));
    const qsizetype kiss = profile.indexOf(QStringLiteral("[KISS]\r\nPORT=8001\r\n"));
    const qsizetype agw = profile.indexOf(QStringLiteral("[AGW]\r\nPORT=8000\r\n"));
    // indexOf gives -1 for a missing section, and this chain fails on that for each of the three
    // as well as on a wrong order.
    EXPECT_TRUE(server >= 0 && kiss > server && agw > kiss) << profile.toStdString();
    CloseWindow();
    // Drops are written when a port closes, so this comes after CloseWindow. It looks for one word
    // because a message about an occupied default port may be there too.
    EXPECT_FALSE(err.text().contains(QStringLiteral("dropped")));
}

TEST_F(TncWindowTest, PortZeroSwitchesAPortOffAndTheOtherStillListens)
{
    WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n[KISS]\nPORT=0\n[AGW]\nPORT=%1\n").arg(agwPort));
    StderrCapture err;
    frmPSK& w = MakeWindow();
    EXPECT_FALSE(w.kissServer().listening());
    EXPECT_TRUE(w.agwServer().listening());
    EXPECT_EQ(w.agwServer().boundPort(), agwPort);
    // A port that is switched off must not be reported as one that failed.
    EXPECT_EQ(err.text(), QString());
}

TEST_F(TncWindowTest, PortHeldByAnotherProgramIsWrittenOnceAndTheLinePortStillServes)
{
    QTcpServer otherTnc;
    // The port is taken before the window is made, since the program tries to open it at its
    // start.
    ASSERT_TRUE(otherTnc.listen(QHostAddress::LocalHost, kissPort));
    StderrCapture err;
    frmPSK& w = LoadedWithClient();
    EXPECT_FALSE(w.kissServer().listening());
    EXPECT_TRUE(w.agwServer().listening());
    EXPECT_EQ(err.text().count(QStringLiteral("cannot be opened")), 1) << err.text().toStdString();
    Receive(QStringLiteral("G4XYZ>APRS:>heard\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4XYZ>APRS:>heard\r");
}

// A KISS frame is a client line like any other: its path is trimmed, Only My
// Messages applies, the frame check suffix is added, and it is queued.
TEST_F(TncWindowTest, KissAndAgwpeFramesGoThroughTheClientLineEntry)
{
    frmPSK& w = MakeWindow();
    HoldChannelBusy(w);
    w.setBlnAddCrc(true);
    // The filter compares with the callsign G4ABC from the profile that SetUp wrote.
    w.blnOnlyMyMessages = true;
    TestClient kiss(kissPort);
    ASSERT_TRUE(kiss.connected());
    // The first frame is a status and passes without its path, the second is another station's
    // message and is dropped, and the third is this station's own message. Two lines are left in
    // the queue.
    kiss.send(KissFrameOf("G4ABC-7>APRS,WIDE1-1,WIDE2-1:>status")
              + KissFrameOf("G4XYZ>APRS::G4ABC    :not ours")
              + KissFrameOf("G4ABC>APRS,WIDE2-2::G4XYZ    :ours{1"));
    // Waiting here before the AGWPE client sends fixes the order of the queue; lines from two
    // connections could otherwise arrive either way round.
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.count(QLatin1Char('\r')) == 2; }));

    TestClient agw(agwPort);
    ASSERT_TRUE(agw.connected());
    // An 'M' packet has the two callsigns in its header and the text as data, without a path. The
    // program has to build the line G4ABC>APRS:>from agw from these.
    AgwPacket unproto;
    unproto.kind = 'M';
    unproto.callFrom = "G4ABC";
    unproto.callTo = "APRS";
    const std::string info = ">from agw";
    unproto.data.assign(info.begin(), info.end());
    agw.send(Wire(EncodeAgw(unproto)));
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.count(QLatin1Char('\r')) == 3; }));

    const QString expected[]
        = {QStringLiteral("G4ABC-7>APRS:>status"), QStringLiteral("G4ABC>APRS::G4XYZ    :ours{1"),
           QStringLiteral("G4ABC>APRS:>from agw")};
    QString queue;
    // The suffix is computed over the trimmed line without its carriage return, the same order as
    // for lines from ordinary clients.
    for (const QString& line : expected)
        queue += line + FrameCheckSuffix(line) + QLatin1Char('\r');
    EXPECT_EQ(w.strTxQueue.toStdString(), queue.toStdString());
}

TEST_F(TncWindowTest, HeardLinesReachLineKissAndAgwpeClientsAlike)
{
    frmPSK& w = LoadedWithClient();
    TestClient kiss(kissPort);
    TestClient agw(agwPort);
    ASSERT_TRUE(kiss.connected());
    ASSERT_TRUE(agw.connected());
    AgwPacket rawOn;
    rawOn.kind = 'k';
    agw.send(Wire(EncodeAgw(rawOn)));
    // connected() tells only about the client's side, so wait until both servers have accepted
    // their connection.
    ASSERT_TRUE(WaitFor(
        [&] { return w.kissServer().connectionCount() == 1 && w.agwServer().connectionCount() == 1; }));
    QTest::qWait(100);  // the 'k' request is handled

    // The second line's path cannot be AX.25: the line clients get it alone.
    Receive(QStringLiteral("G4XYZ-9>APRS:!5130.00N/00010.00W>heard\rG4XYZ>APRS,qAR,G4XYZ-10:>internet\r"));
    EXPECT_EQ(ClientGetsBeforeEnd(),
              "G4XYZ-9>APRS:!5130.00N/00010.00W>heard\rG4XYZ>APRS,qAR,G4XYZ-10:>internet\r");
    // The marker line END>APRS:end reaches the TNC clients like any heard line. It follows the
    // position directly, which shows that no frame was sent for the internet line.
    const QByteArray kissExpected
        = KissFrameOf("G4XYZ-9>APRS:!5130.00N/00010.00W>heard") + KissFrameOf("END>APRS:end");
    ASSERT_TRUE(kiss.receivedAtLeast(kissExpected.size()));
    EXPECT_EQ(kiss.received, kissExpected);

    // Two packets take at least two 36-byte headers: the position and the end marker.
    ASSERT_TRUE(WaitFor([&] { return agw.received.size() >= 2 * 36; }));
    AgwReader reader;
    const auto packets = reader.Take(std::span(reinterpret_cast<const uint8_t*>(agw.received.constData()),
                                               static_cast<size_t>(agw.received.size())));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].kind, 'K');
    // The data of a 'K' packet has one byte ahead of the AX.25 frame, which is skipped here.
    const Bytes frame(packets[0].data.begin() + 1, packets[0].data.end());
    const Ax25Decoded decoded = DecodeAx25(frame);
    ASSERT_TRUE(decoded.frame);
    // Turning the frame back into text checks addresses and content together, including the '>'
    // inside the position text.
    EXPECT_EQ(FrameToMonitorLine(*decoded.frame), "G4XYZ-9>APRS:!5130.00N/00010.00W>heard");
}

// A client that digipeats (aprx does) sends back each heard packet that asks
// for it, its path marked used. Cut to SOURCE>DEST:payload it is the packet
// everyone on the channel has just heard: it must not go on the air again.
// A message is the exception: its sender's retries must go out.
TEST_F(TncWindowTest, KissClientThatDigipeatsDoesNotDoubleTheTraffic)
{
    frmPSK& w = MakeWindow();
    HoldChannelBusy(w);
    w.setBlnAddCrc(false);
    TestClient kiss(kissPort);
    ASSERT_TRUE(kiss.connected());
    ASSERT_TRUE(WaitFor([&] { return w.kissServer().connectionCount() == 1; }));
    Receive(
        QStringLiteral("G4XYZ-9>APRS,WIDE2-2:!5130.00N/00010.00W>heard\r"
                       "G4XYZ-9>APRS,WIDE1-1::G4QQQ    :hello{7\r"));
    const QByteArray given = KissFrameOf("G4XYZ-9>APRS,WIDE2-2:!5130.00N/00010.00W>heard")
                             + KissFrameOf("G4XYZ-9>APRS,WIDE1-1::G4QQQ    :hello{7");
    ASSERT_TRUE(kiss.receivedAtLeast(given.size()));
    EXPECT_EQ(kiss.received, given);

    const QByteArray digipeated = KissFrameOf("G4XYZ-9>APRS,G4ABC*,WIDE2-1:!5130.00N/00010.00W>heard");
    kiss.send(digipeated + KissFrameOf("G4XYZ-9>APRS,G4ABC*::G4QQQ    :hello{7")
              + KissFrameOf("G4ABC>APRS:>own status"));
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.contains(QStringLiteral("own status")); }));
    EXPECT_EQ(w.strTxQueue.toStdString(), "G4XYZ-9>APRS::G4QQQ    :hello{7\rG4ABC>APRS:>own status\r");
    EXPECT_EQ(w.kissServer().lineDrops().count(LineDrop::HeardOnAir), 1u);

    // A minute on, the same packet is news again.
    w.strTxQueue.clear();
    w.lngTick += 61;
    HoldChannelBusy(w);
    kiss.send(digipeated);
    ASSERT_TRUE(WaitFor([&] { return !w.strTxQueue.isEmpty(); }));
    EXPECT_EQ(w.strTxQueue.toStdString(), "G4XYZ-9>APRS:!5130.00N/00010.00W>heard\r");

    StderrCapture err;
    CloseWindow();
    EXPECT_TRUE(
        err.text().contains(QStringLiteral("sonvale: the KISS port's client lines dropped: 1 repeating a "
                                           "packet heard on the air in the last 60 s.\n")))
        << err.text().toStdString();
}
