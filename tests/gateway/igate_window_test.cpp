// The APRS-IS gateway in the main window, against a stand-in server on
// loopback: the login, what heard packets go up, what comes down to the air,
// and that nothing from the network reaches the clients.
#include <QTcpServer>
#include <QTcpSocket>

#include "GatewayWindow.h"
#include "igate/AprsIsGateway.h"
#include "igate/AprsIsLink.h"
#include "igate/AprsIsPasscode.h"

namespace {

// An APRS-IS server as far as a gateway sees one: it greets, takes the
// login, and keeps what it is sent.
class StandInServer {
public:
    StandInServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this] { received += socket->readAll(); });
            socket->write("# stand-in server 1.0\r\n");
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
    bool Gets(const QByteArray& line)
    {
        return WaitFor([&] { return received.contains(line); });
    }
    void Send(const QByteArray& bytes)
    {
        socket->write(bytes);
        socket->flush();
    }

    QTcpServer server;
    QTcpSocket* socket = nullptr;
    QByteArray received;
};

class IgateWindowTest : public GatewayWindowTest {
protected:
    frmPSK& Started(const QString& igateKeys)
    {
        WriteProfile(
            QStringLiteral("[SETUP]\nCALLSIGN=G4ABC-1\n[SERVER]\nPORT=0\n[KISS]\nPORT=0\n[AGW]\nPORT=0\n"
                           "[IGATE]\nSERVER=%1\nPASSCODE=%2\n%3")
                .arg(aprsIs.address())
                .arg(AprsIsPasscode(QStringLiteral("G4ABC")))
                .arg(igateKeys));
        frmPSK& w = LoadedWithClient();
        // The channel is busy: what the gateway queues for the air stays there to be read.
        w.blnUseDcd = true;
        w.lngLastSignalTick = w.lngTick;
        EXPECT_TRUE(aprsIs.Gets("\r\n"));
        return w;
    }
    void Hear(const QString& line) { Receive(line + FrameCheckSuffix(line) + QLatin1Char('\r')); }

    StandInServer aprsIs;
};

TEST_F(IgateWindowTest, LogsInAndGatesOnlyHeardLinesWhoseFrameCheckVerifiedWithQar)
{
    Started(QStringLiteral("TO_RF=TRUE\nFILTER=m/50\n"));
    const QByteArray login = QStringLiteral("user G4ABC-10 pass %1 vers Sonvale 1.08 filter m/50\r\n")
                                 .arg(AprsIsPasscode(QStringLiteral("G4ABC")))
                                 .toLatin1();
    EXPECT_TRUE(aprsIs.Gets(login)) << aprsIs.received.constData();
    EXPECT_TRUE(WaitFor([&] { return window->igate()->link()->state() == AprsIsLink::State::LoggedIn; }));

    Receive(QStringLiteral("G4XYZ>APRS:>no check\r"));
    Receive(QStringLiteral("G4XYZ>APRS:>bad check^0000\r"));
    Hear(QStringLiteral("G4XYZ-9>APZPSK:!5130.00N/00010.00W-heard"));
    Hear(QStringLiteral("G4XYZ-9>APZPSK,NOGATE:>not for the network"));
    EXPECT_TRUE(aprsIs.Gets("G4XYZ-9>APZPSK,qAR,G4ABC-10:!5130.00N/00010.00W-heard\r\n"));
    EXPECT_FALSE(aprsIs.received.contains("no check"));
    EXPECT_FALSE(aprsIs.received.contains("bad check"));
    EXPECT_FALSE(aprsIs.received.contains("not for the network"));
}

TEST_F(IgateWindowTest, AFailedFrameCheckIsNeverGatedEvenWithGateUnchecked)
{
    Started(QStringLiteral("GATE_UNCHECKED=TRUE\n"));
    Receive(QStringLiteral("G4XYZ>APRS:>bad check^0000\r"));
    Receive(QStringLiteral("G4XYZ>APRS:>no check\r"));
    EXPECT_TRUE(aprsIs.Gets("G4XYZ>APRS,qAO,G4ABC-10:>no check\r\n"));
    EXPECT_FALSE(aprsIs.received.contains("bad check"));
}

TEST_F(IgateWindowTest, AMessageToAStationHeardHereGoesOnTheAirAsThirdPartyAndNothingReachesTheClients)
{
    frmPSK& w = Started(QStringLiteral("TO_RF=TRUE\n"));
    ASSERT_TRUE(WaitFor([&] { return w.igate()->link()->state() == AprsIsLink::State::LoggedIn; }));
    Hear(QStringLiteral("G4XYZ-9>APZPSK:>on the air"));
    ASSERT_TRUE(aprsIs.Gets("G4XYZ-9>APZPSK,qAR,G4ABC-10:>on the air\r\n"));
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4XYZ-9>APZPSK:>on the air\r");
    // Garbage and an over-long line first: the link reads on.
    aprsIs.Send(QByteArray(2000, 'x') + "\r\n\x01\x02 garbage\r\n");
    aprsIs.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4NEVER  :not heard\r\n");
    aprsIs.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST:>status stays on the network\r\n");
    aprsIs.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4XYZ-9  :hello{1\r\n");
    const QString third = QStringLiteral("G4ABC-10>APZPSK:}W1XYZ>APRS,TCPIP,G4ABC-10*::G4XYZ-9  :hello{1\r");
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.contains(third); })) << w.strTxQueue.toStdString();
    EXPECT_EQ(w.strTxQueue.count(QLatin1Char('\r')), 1);
    EXPECT_EQ(w.igate()->link()->overlongDropped(), 1u);
    EXPECT_EQ(ClientGetsBeforeEnd(), "");
}

TEST_F(IgateWindowTest, FirstStartWritesEveryKeyAndABadValueIsSaidOnceWithoutThePasscode)
{
    WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n[IGATE]\nPASSCODE=12x\n[BEACON]\nINTERVAL=5\nTO=AIR\n"));
    ::testing::internal::CaptureStderr();
    frmPSK& w = MakeWindow();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("[IGATE] PASSCODE not used: it is not a number from -1 to 32767"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("12x"), std::string::npos) << said;
    EXPECT_NE(said.find("[BEACON] INTERVAL = 5 not used"), std::string::npos) << said;
    EXPECT_NE(said.find("[BEACON] TO = AIR not used"), std::string::npos) << said;
    EXPECT_EQ(w.igate()->settings().beaconMinutes, 30);
    EXPECT_EQ(w.igate()->settings().beaconTo, IgateSettings::BeaconTo::Both);
    const QString profile = ReadProfile();
    for (const char* key : {"[IGATE]", "SERVER=", "LOGIN=", "FILTER=", "TO_RF=FALSE", "GATE_UNCHECKED=FALSE",
                            "[BEACON]", "TEXT="})
        EXPECT_TRUE(profile.contains(QLatin1String(key))) << key;
    // The file keeps what the user wrote.
    EXPECT_TRUE(profile.contains(QLatin1String("INTERVAL=5")));
}

}  // namespace
