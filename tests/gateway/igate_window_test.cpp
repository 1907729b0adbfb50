// The APRS-IS gateway in the main window, against a stand-in server on
// loopback: the login, what heard packets go up, what comes down to the air,
// and that nothing from the network reaches the clients.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "GatewayWindow.h"
#include "igate/AprsIsGateway.h"
#include "igate/AprsIsLink.h"
#include "igate/AprsIsPasscode.h"
#include "igate/frmIgate.h"

namespace {

// An APRS-IS server as far as a gateway sees one: it greets, takes the
// login, and keeps what it is sent.
class StandInServer {
public:
    // Port 0 lets the system pick a free port, so tests do not collide; address() reads it back
    // afterwards. The lambdas hold "this", so the object must stay where it was built. A new
    // connection replaces "socket", but "received" goes on growing until a test clears it.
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
    // Searches everything received since the last clear, not line by line, so a line split over
    // several reads still matches, and so does one that came earlier. Bytes arrive through
    // readyRead, which needs the event loop to run during the wait.
    bool Gets(const QByteArray& line)
    {
        return WaitFor([&] { return received.contains(line); });
    }
    // Needs a connected client, since "socket" is null until then; Started() or LoggedIn() has to
    // come first. The flush hands the bytes to the system at once instead of leaving them for the
    // event loop.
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
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // reference.
        EXPECT_TRUE(aprsIs.Gets("\r\n"));
        return w;
    }
    // Adds the right check and the line end, so the line counts as verified. Tests that need a
    // missing or wrong check call Receive directly.
    void Hear(const QString& line) { Receive(line + FrameCheckSuffix(line) + QLatin1Char('\r')); }

    StandInServer aprsIs;
};

TEST_F(IgateWindowTest, LogsInAndGatesOnlyHeardLinesWhoseFrameCheckVerifiedWithQar)
{
    Started(QStringLiteral("TO_RF=TRUE\nFILTER=m/50\n"));
    // The profile has no LOGIN, so the name is made from the base callsign with -10, not from the
    // station's own G4ABC-1.
    const QByteArray login = QStringLiteral("user G4ABC-10 pass %1 vers Sonvale 1.08 filter m/50\r\n")
                                 .arg(AprsIsPasscode(QStringLiteral("G4ABC")))
                                 .toLatin1();
    EXPECT_TRUE(aprsIs.Gets(login)) << aprsIs.received.constData();
    EXPECT_TRUE(WaitFor([&] { return window->igate()->link()->state() == AprsIsLink::State::LoggedIn; }));

    Receive(QStringLiteral("G4XYZ>APRS:>no check\r"));
    Receive(QStringLiteral("G4XYZ>APRS:>bad check^0000\r"));
    Hear(QStringLiteral("G4XYZ-9>APZPSK:!5130.00N/00010.00W-heard"));
    Hear(QStringLiteral("G4XYZ-9>APZPSK,NOGATE:>not for the network"));
    // The frame check is gone and ",qAR,G4ABC-10" stands between the header and the colon. It is
    // qAR because TO_RF is on; the tests without TO_RF expect qAO.
    EXPECT_TRUE(aprsIs.Gets("G4XYZ-9>APZPSK,qAR,G4ABC-10:!5130.00N/00010.00W-heard\r\n"));
    EXPECT_FALSE(aprsIs.received.contains("no check"));
    EXPECT_FALSE(aprsIs.received.contains("bad check"));
    EXPECT_FALSE(aprsIs.received.contains("not for the network"));
}

TEST_F(IgateWindowTest, AFailedFrameCheckIsNeverGatedEvenWithGateUnchecked)
{
    Started(QStringLiteral("GATE_UNCHECKED=TRUE\n"));
    // The failing line is heard first, so once the unchecked one has arrived, a gated "bad check"
    // would already have come before it on the same connection. GATE_UNCHECKED lets through a line
    // without a check, but not one whose digits are wrong.
    Receive(QStringLiteral("G4XYZ>APRS:>bad check^0000\r"));
    Receive(QStringLiteral("G4XYZ>APRS:>no check\r"));
    EXPECT_TRUE(aprsIs.Gets("G4XYZ>APRS,qAO,G4ABC-10:>no check\r\n"));
    EXPECT_FALSE(aprsIs.received.contains("bad check"));
}

TEST_F(IgateWindowTest, AMessageToAStationHeardHereGoesOnTheAirAsThirdPartyAndNothingReachesTheClients)
{
    frmPSK& w = Started(QStringLiteral("TO_RF=TRUE\n"));
    ASSERT_TRUE(WaitFor([&] { return w.igate()->link()->state() == AprsIsLink::State::LoggedIn; }));
    // Only a station heard here gets messages from the network, so it must be heard before the
    // server sends any. Waiting for the gated copy makes sure that the gateway has taken the line
    // in.
    Hear(QStringLiteral("G4XYZ-9>APZPSK:>on the air"));
    ASSERT_TRUE(aprsIs.Gets("G4XYZ-9>APZPSK,qAR,G4ABC-10:>on the air\r\n"));
    // Takes the heard line out of the client's stream, so that the empty read at the end speaks
    // for the network lines alone.
    EXPECT_EQ(ClientGetsBeforeEnd(), "G4XYZ-9>APZPSK:>on the air\r");
    // Garbage and an over-long line first: the link reads on.
    aprsIs.Send(QByteArray(2000, 'x') + "\r\n\x01\x02 garbage\r\n");
    // G4NEVER was not heard, and the line after this is a status and no message, so neither may be
    // queued. Both come before the good message: when that one is in the queue, they have already
    // been judged.
    aprsIs.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4NEVER  :not heard\r\n");
    aprsIs.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST:>status stays on the network\r\n");
    aprsIs.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4XYZ-9  :hello{1\r\n");
    // Third-party form: the gateway's own header, "}", then the original source and destination.
    // The network path "TCPIP*,qAC,T2TEST" is replaced by "TCPIP,G4ABC-10*", and the addressee and
    // text stay as they came.
    const QString third = QStringLiteral("G4ABC-10>APZPSK:}W1XYZ>APRS,TCPIP,G4ABC-10*::G4XYZ-9  :hello{1\r");
    ASSERT_TRUE(WaitFor([&] { return w.strTxQueue.contains(third); })) << w.strTxQueue.toStdString();
    // One carriage return means one queued line, so nothing but the message went into the queue.
    EXPECT_EQ(w.strTxQueue.count(QLatin1Char('\r')), 1);
    // Only the 2000-character line counts as over-long; the short garbage line does not.
    EXPECT_EQ(w.igate()->link()->overlongDropped(), 1u);
    EXPECT_EQ(ClientGetsBeforeEnd(), "");
}

TEST_F(IgateWindowTest, FirstStartWritesEveryKeyAndABadValueIsSaidOnceWithoutThePasscode)
{
    // Three values that must be refused: a passcode with a letter in it, an interval of 5 and an
    // unknown beacon target. The capture starts before the window is made, because the profile is
    // read and complained about while it loads.
    WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n[IGATE]\nPASSCODE=12x\n[BEACON]\nINTERVAL=5\nTO=AIR\n"));
    ::testing::internal::CaptureStderr();
    frmPSK& w = MakeWindow();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("[IGATE] PASSCODE not used: it is not a number from -1 to 32767"), std::string::npos)
        << said;
    // The other two complaints quote the refused value. The one for the passcode must not, since
    // even a mistyped passcode may give most of the real one away.
    EXPECT_EQ(said.find("12x"), std::string::npos) << said;
    EXPECT_NE(said.find("[BEACON] INTERVAL = 5 not used"), std::string::npos) << said;
    EXPECT_NE(said.find("[BEACON] TO = AIR not used"), std::string::npos) << said;
    // A refused value leaves the default in force, 30 minutes and both targets, but only in
    // memory: the check at the end finds INTERVAL=5 still in the file.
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

namespace {

// The gateway alone, on a clock the test drives, against the stand-in server.
class IgateClockTest : public ::testing::Test {
protected:
    // Writes the profile with the server's address for %1 and starts a gateway whose outside
    // contacts are hooks into this fixture. A failed ASSERT leaves only this method, and "gateway"
    // is then still null.
    void Start(const QString& profile)
    {
        QFile file(dir.filePath(QStringLiteral("sonvale.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(profile.arg(aprsIs.address()).toLatin1());
        // The file is closed before the gateway starts, so that buffered text is on disk when the
        // profile is read.
        file.close();
        AprsIsGateway::Hooks hooks;
        hooks.iniName = [this] { return dir.filePath(QStringLiteral("sonvale.INI")); };
        hooks.stationCallsign = [this] { return callsign; };
        // Returning no LineDrop tells the gateway that the line was accepted. The clock is
        // recorded with the line so that tests can check when it went out.
        hooks.sendToAir = [this](const QString& line) -> std::optional<LineDrop> {
            onAir.push_back(line.toStdString() + " at " + std::to_string(clock));
            return std::nullopt;
        };
        hooks.now = [this] { return clock; };
        hooks.say = [this](const QString& text) { said += text.toStdString() + "\n"; };
        // Without its own timer the gateway moves on only when a test calls Tick(), which keeps
        // the beacon times exact.
        hooks.ownTimer = false;
        gateway = std::make_unique<AprsIsGateway>(std::move(hooks));
        gateway->Start();
    }
    // The state alone says what the client believes; the line end shows that the login reached the
    // server. Clear "received" before a second login, or the bytes of the first one satisfy this
    // at once.
    bool LoggedIn()
    {
        return WaitFor([&] {
            return gateway->link() && gateway->link()->state() == AprsIsLink::State::LoggedIn
                   && aprsIs.received.contains("\r\n");
        });
    }
    // Steps one second at a time, because a jump would skip the moments when something falls due.
    // The clock moves before the tick, so "until" itself is ticked. The loop does not run the
    // event loop: wait afterwards for what goes over the network.
    void RunTo(int64_t until)
    {
        while (clock < until) {
            ++clock;
            gateway->Tick();
        }
    }

    QTemporaryDir dir;
    StandInServer aprsIs;
    QString callsign = QStringLiteral("G4ABC-1");
    int64_t clock = 1000;
    std::vector<std::string> onAir;
    std::string said;
    // Declared last and so destroyed first, while the clock, the callsign and the lists its hooks
    // refer to still exist.
    std::unique_ptr<AprsIsGateway> gateway;
};

const QString kPasscode = QString::number(AprsIsPasscode(QStringLiteral("G4ABC")));

TEST_F(IgateClockTest, BeaconGoesSoonAfterStartAndLoginThenEveryInterval)
{
    Start(QStringLiteral("[IGATE]\r\nSERVER=%1\r\nPASSCODE=") + kPasscode
          + QStringLiteral("\r\n[BEACON]\r\nTEXT=!5130.00N/00010.00W-PSK31 gateway\r\nINTERVAL=10\r\n"));
    ASSERT_TRUE(LoggedIn());  // at 1000
    // Runs to 2211, just past the third beacon on the air: the first comes 10 seconds after the
    // start at 1000, the others 600 seconds apart, at 1610 and 2210. On the air the sender is the
    // station callsign, on the network the login G4ABC-10.
    RunTo(1000 + 10 * 60 * 2 + 11);
    EXPECT_EQ(onAir, (std::vector<std::string>{"G4ABC-1>APZPSK:!5130.00N/00010.00W-PSK31 gateway at 1010",
                                               "G4ABC-1>APZPSK:!5130.00N/00010.00W-PSK31 gateway at 1610",
                                               "G4ABC-1>APZPSK:!5130.00N/00010.00W-PSK31 gateway at 2210"}));
    const QByteArray beacon = "G4ABC-10>APZPSK:!5130.00N/00010.00W-PSK31 gateway\r\n";
    ASSERT_TRUE(WaitFor([&] { return aprsIs.received.count(beacon) == 3; })) << aprsIs.received.constData();

    // Logged in afresh: the next beacon keeps the interval from the last one.
    IgateSettings s = gateway->settings();
    s.filter = QStringLiteral("m/50");
    // Cleared before Apply, so that LoggedIn() waits for the new login line and the beacon count
    // starts from 0.
    aprsIs.received.clear();
    gateway->Apply(s);
    ASSERT_TRUE(LoggedIn());
    // The network beacon has its own schedule, starting two seconds after the login: 1002, 1602
    // and 2202. The next is due at 2802, so one second earlier there must be none, in spite of the
    // new login.
    RunTo(2202 + 600 - 1);
    // Gives a beacon sent too early time to arrive; without the wait the count would be 0 whether
    // or not one was sent.
    QTest::qWait(100);
    EXPECT_EQ(aprsIs.received.count(beacon), 0);
    RunTo(2202 + 600);
    EXPECT_TRUE(WaitFor([&] { return aprsIs.received.count(beacon) == 1; })) << aprsIs.received.constData();
}

TEST_F(IgateClockTest, NothingIsGatedOnAReceiveOnlyOrUnverifiedLoginNorWhileTheCallsignIsNocall)
{
    const QString heard = QStringLiteral("G4XYZ>APRS:>heard");
    // No passcode: logged in with -1, and said so (the passcode, when there is one, never).
    Start(QStringLiteral("[IGATE]\r\nSERVER=%1\r\n"));
    ASSERT_TRUE(LoggedIn());
    EXPECT_TRUE(aprsIs.Gets(" pass -1 vers Sonvale 1.08\r\n"));
    EXPECT_NE(said.find("no [IGATE] PASSCODE: G4ABC-10 logs in receive-only"), std::string::npos) << said;
    gateway->Deliver({heard, HeardPacket::Origin::Air, true, false});

    // A passcode the server calls unverified.
    IgateSettings s = gateway->settings();
    // The passcode is the right one, so only the server's answer holds the packets back here.
    s.passcode = kPasscode;
    aprsIs.received.clear();
    gateway->Apply(s);
    ASSERT_TRUE(LoggedIn());
    aprsIs.Send("# logresp G4ABC-10 unverified, server T2TEST\r\n");
    // The answer must have been read before the next packet is delivered, or the gateway would
    // judge it by the state before the answer.
    ASSERT_TRUE(WaitFor([&] { return gateway->link()->verified() == false; }));
    gateway->Deliver({heard, HeardPacket::Origin::Air, true, false});

    // Verified: now it goes.
    aprsIs.Send("# logresp G4ABC-10 verified, server T2TEST\r\n");
    ASSERT_TRUE(WaitFor([&] { return gateway->link()->verified() == true; }));
    gateway->Deliver({heard, HeardPacket::Origin::Capture, true, false});  // made here: never
    gateway->Deliver({heard, HeardPacket::Origin::Air, true, false});
    EXPECT_TRUE(aprsIs.Gets("G4XYZ>APRS,qAO,G4ABC-10:>heard\r\n"));
    // The count reaches back to the clear before the second login. It therefore also covers the
    // packet delivered while unverified and the one with origin Capture: only the last of the
    // three went up.
    EXPECT_EQ(aprsIs.received.count("G4XYZ>APRS"), 1);
    EXPECT_EQ(said.find(kPasscode.toStdString()), std::string::npos) << said;

    // The station callsign taken away: the link closes and stays closed.
    callsign = QStringLiteral("NOCALL");
    gateway->Tick();
    EXPECT_EQ(gateway->link(), nullptr);
    EXPECT_NE(said.find("closing the link: the station callsign is not set (NOCALL)"), std::string::npos)
        << said;
    // A second tick shows that the gateway does not open the link again while the callsign is
    // still NOCALL.
    gateway->Tick();
    EXPECT_EQ(gateway->link(), nullptr);
}

}  // namespace

namespace {

TEST_F(IgateWindowTest, AProfileHoldingThePasscodeIsMadeTheOwnersAloneOnceAndSaidSo)
{
    ::testing::internal::CaptureStderr();
    WriteProfile(QStringLiteral("[SERVER]\nPORT=0\n[KISS]\nPORT=0\n[AGW]\nPORT=0\n[IGATE]\nPASSCODE=%1\n")
                     .arg(AprsIsPasscode(QStringLiteral("G4ABC"))));
    const QString profile = IniPath();
    // Starts with a profile that group and others can read, the state the gateway has to correct.
    ASSERT_TRUE(QFile::setPermissions(
        profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    LoadedWithClient();
    // Qt reports the current user's rights in separate User bits beside the Owner bits. They are
    // masked out so that the comparison fails on any right left to group or others.
    EXPECT_EQ(QFile::permissions(profile) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
    CloseWindow();
    LoadedWithClient();  // private already: nothing more to say
    CloseWindow();
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string line = "holds the APRS-IS passcode: made readable by its owner alone";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    // The first and the last place found are the same, so the notice was given once over both
    // starts.
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
}

TEST_F(IgateWindowTest, TheDialogMasksThePasscodeHintsWhetherItFitsAndWritesWhatIsAccepted)
{
    frmPSK& w = Started(QString());
    ASSERT_NE(w.mnuIgate, nullptr);
    // trigger() returns with the dialog still open, so the test can work its fields directly.
    w.mnuIgate->trigger();
    auto* dialog = w.findChild<frmIgate*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->txtPasscode->echoMode(), QLineEdit::Password);
    const QString right = QString::number(AprsIsPasscode(QStringLiteral("G4ABC")));
    EXPECT_TRUE(dialog->labPasscodeHint->text().contains(QStringLiteral("It fits G4ABC-10")));
    EXPECT_FALSE(dialog->labPasscodeHint->text().contains(right));
    // The hint follows the login field as it changes, before anything is accepted. The passcode is
    // computed from the callsign, so the one for G4ABC does not fit G4ZZZ.
    dialog->txtLogin->setText(QStringLiteral("G4ZZZ-10"));
    EXPECT_TRUE(dialog->labPasscodeHint->text().contains(QStringLiteral("It does not fit G4ZZZ-10")));
    EXPECT_TRUE(dialog->labStatus->text().contains(QStringLiteral("Connected to %1").arg(aprsIs.address())))
        << dialog->labStatus->text().toStdString();

    dialog->txtServer->setText(QStringLiteral("no port here"));
    // A bad server address keeps the dialog open and names the field, so the user can correct it
    // without typing the rest again.
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->labProblem->text(), QStringLiteral("Server: it is not host:port."));

    dialog->txtServer->setText(QString());  // off
    dialog->txtLogin->clear();
    dialog->chkToRf->setChecked(true);
    dialog->txtBeacon->setText(QStringLiteral(">status"));
    dialog->spnInterval->setValue(60);
    // Chosen by its stored value and not by its position, so reordering the entries does not
    // change what the test selects.
    dialog->cboBeaconTo->setCurrentIndex(
        dialog->cboBeaconTo->findData(static_cast<int>(IgateSettings::BeaconTo::Rf)));
    dialog->accept();
    EXPECT_EQ(w.igate()->link(), nullptr);
    const QString profile = ReadProfile();
    for (const char* line : {"SERVER=\"\"", "TO_RF=TRUE", "TEXT=>status", "INTERVAL=60", "TO=RF"})
        EXPECT_TRUE(profile.contains(QLatin1String(line))) << line << "\n" << profile.toStdString();
    // The passcode field was not touched, and switching the server off must not cost the user the
    // stored passcode.
    EXPECT_TRUE(profile.contains(QStringLiteral("PASSCODE=") + right));
}

}  // namespace

namespace {

// A server that floods: 150 KB without a line end, then thousands of junk
// lines, then a message. The over-long line costs no more than a line's worth
// of memory, the junk is read and dropped, and the link lives on to take the
// message.
TEST_F(IgateWindowTest, AFloodOfOverlongAndJunkLinesCostsBoundedMemoryAndTheLinkReadsOn)
{
    frmPSK& w = Started(QStringLiteral("TO_RF=TRUE\n"));
    ASSERT_TRUE(WaitFor([&] { return w.igate()->link()->state() == AprsIsLink::State::LoggedIn; }));
    Hear(QStringLiteral("G4XYZ-9>APZPSK:>on the air"));
    // One line of 153600 characters, far beyond the 2000 that already count as over-long in the
    // test above.
    QByteArray flood(150 * 1024, 'x');
    flood += "\r\n";
    for (int i = 0; i < 5000; ++i)
        flood += "\x01\x02 junk " + QByteArray::number(i) + "\r\n";
    aprsIs.Send(flood + "W1XYZ>APRS,TCPIP*::G4XYZ-9  :after the flood\r\n");
    // Reading at its bounded rate takes a few seconds: the channel may have cleared meanwhile.
    auto handedOver = [&] {
        for (const std::string& call : modem->matching("fnSendTXString"))
            if (call.find("after the flood") != std::string::npos)
                return true;
        return w.strTxQueue.contains(QStringLiteral("after the flood"));
    };
    ASSERT_TRUE(QTest::qWaitFor(handedOver, 20000));
    EXPECT_EQ(w.igate()->link()->overlongDropped(), 1u);
    // The 5000 junk lines and the message make 5001. The over-long line is counted only in
    // overlongDropped, and the server's greeting is not counted here either.
    EXPECT_EQ(w.igate()->link()->linesIn(), 5001u);
    EXPECT_EQ(w.igate()->link()->state(), AprsIsLink::State::LoggedIn);
}

}  // namespace

namespace {

TEST_F(IgateClockTest, NoMessageGoesToAStationHeardHereThatTheServerShowsOnTheInternet)
{
    Start(QStringLiteral("[IGATE]\r\nSERVER=%1\r\nPASSCODE=") + kPasscode
          + QStringLiteral("\r\nTO_RF=TRUE\r\n"));
    ASSERT_TRUE(LoggedIn());
    // A noise-hit line names nobody; G4XYZ-9 and G4QRP are heard directly.
    gateway->Deliver({QStringLiteral("G4BAD>APRS:>hit"), HeardPacket::Origin::Air, false, true});
    gateway->Deliver({QStringLiteral("G4XYZ-9>APZPSK:>here"), HeardPacket::Origin::Air, true, false});
    gateway->Deliver({QStringLiteral("G4QRP>APZPSK:>here"), HeardPacket::Origin::Air, true, false});
    // Order matters: the network shows G4XYZ-9 as its own user before the message to it arrives,
    // so that message is held back. G4BAD was not properly heard, which leaves G4QRP as the only
    // station to serve.
    aprsIs.Send(
        "G4XYZ-9>APRS,TCPIP*,qAC,T2TEST:>logged in to the network too\r\n"
        "W1XYZ>APRS,TCPIP*::G4BAD    :to a call the noise made{1\r\n"
        "W1XYZ>APRS,TCPIP*::G4XYZ-9  :you have it already{2\r\n"
        "W1XYZ>APRS,TCPIP*::G4QRP    :only on the air{3\r\n");
    // Waits until the four lines are read, so the exact comparison below also proves that the
    // first two messages were not sent. The time 1000 shows that the third went out on arrival,
    // without a tick.
    ASSERT_TRUE(WaitFor([&] { return gateway->link()->linesIn() == 4; }));
    EXPECT_EQ(onAir,
              (std::vector<std::string>{
                  "G4ABC-10>APZPSK:}W1XYZ>APRS,TCPIP,G4ABC-10*::G4QRP    :only on the air{3 at 1000"}));
}

}  // namespace
