// The KISS and AGWPE ports over real loopback connections.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <QTcpServer>
#include <memory>

#include "GatewayTestSupport.h"
#include "gateway/AgwPacket.h"
#include "gateway/KissFraming.h"
#include "gateway/TncServer.h"

namespace {

// The size is passed along, so zero bytes inside a frame do not end it. The bytes are copied, and
// a temporary may be given.
QByteArray Wire(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The line must be one that can be written as an AX.25 frame, as the result is used unchecked. It
// is given without a carriage return.
QByteArray KissFrameOf(const char* line)
{
    return Wire(KissEncodeData(EncodeAx25(*MonitorLineToFrame(line))));
}

// Only the kind is set; the other fields keep their defaults, which is enough for the requests
// used here.
QByteArray AgwRequest(char kind)
{
    AgwPacket packet;
    packet.kind = kind;
    return Wire(EncodeAgw(packet));
}

// Runs one server at a time on a loopback port. Lines from clients go through the lineIn hook into
// the list, where tests read them; lines for the clients go in through SendToAll and are compared
// with frames built by the helpers above. Call Started before Connect, which needs the server's
// port.
class TncServerTest : public ::testing::Test {
protected:
    TncServer& Started(TncServer::Protocol protocol, qint64 backlogLimit = TncServer::kDefaultBacklogLimit)
    {
        TncServer::Hooks hooks;
        // An empty answer means the line was taken, so no client line is refused here.
        hooks.lineIn = [this](const QString& line) -> std::optional<LineDrop> {
            lines.append(line);
            return std::nullopt;
        };
        hooks.framesWaiting = [] { return 0; };
        server = std::make_unique<TncServer>(protocol, std::move(hooks), backlogLimit);
        // Port 0 is "off"; a free port of our own is taken instead.
        const quint16 port = FreeLoopbackPort();
        EXPECT_TRUE(server->Start(QHostAddress(QHostAddress::LocalHost), port));
        return *server;
    }

    static quint16 FreeLoopbackPort()
    {
        // The probe closes when it goes out of scope, which frees the port number for the server
        // to open.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    std::unique_ptr<TestClient> Connect()
    {
        // The client can see its connection as made before the server has accepted it. Waiting for
        // the count to rise ensures that a following SendToAll reaches this client.
        const int before = server->connectionCount();
        auto client = std::make_unique<TestClient>(server->boundPort());
        EXPECT_TRUE(client->connected());
        EXPECT_TRUE(WaitFor([&] { return server->connectionCount() == before + 1; }));
        return client;
    }

    QStringList lines;
    // Declared after the list, so it is destroyed first: its hook appends to that list.
    std::unique_ptr<TncServer> server;
};

}  // namespace

TEST_F(TncServerTest, KissFramesBecomeLinesWhicheverWayTheyArrive)
{
    Started(TncServer::Protocol::Kiss);
    auto client = Connect();
    const QByteArray first = KissFrameOf("G4ABC-7>APRS,WIDE1-1:>one");
    const QByteArray second = KissFrameOf("G4ABC>APRS:>two");
    // Split across writes inside a frame, and two frames in one write.
    client->send(first.left(5));
    // Lets the server read the five bytes on their own, so that it must keep a partial frame until
    // the rest comes.
    QTest::qWait(50);
    client->send(first.mid(5) + second);
    ASSERT_TRUE(WaitFor([&] { return lines.size() >= 2; }));
    EXPECT_EQ(lines, QStringList({"G4ABC-7>APRS,WIDE1-1:>one", "G4ABC>APRS:>two"}));
}

TEST_F(TncServerTest, HeardLinesReachEveryKissClient)
{
    Started(TncServer::Protocol::Kiss);
    auto first = Connect();
    auto second = Connect();
    // The line goes in with its carriage return, but the expected frame has none: the line ending
    // is no part of the packet.
    server->SendToAll(QStringLiteral("G4XYZ>APRS:>heard\r"));
    const QByteArray expected = KissFrameOf("G4XYZ>APRS:>heard");
    ASSERT_TRUE(first->receivedAtLeast(expected.size()));
    ASSERT_TRUE(second->receivedAtLeast(expected.size()));
    EXPECT_EQ(first->received, expected);
    EXPECT_EQ(second->received, expected);
}

TEST_F(TncServerTest, HeardLinesReachOnlyTheAgwpeClientsThatAsked)
{
    Started(TncServer::Protocol::Agw);
    auto asked = Connect();
    auto silent = Connect();
    asked->send(AgwRequest('k'));
    asked->send(AgwRequest('R'));  // answered once 'k' has been handled
    // The answer to 'R' is a 36-byte header and 8 bytes of data. Requests on one connection are
    // handled in order, so 'k' is in force by now.
    ASSERT_TRUE(asked->receivedAtLeast(36 + 8));
    // Leaves only what comes after the version answer for the reader to parse.
    asked->received.clear();
    server->SendToAll(QStringLiteral("G4XYZ>APRS:>heard\r"));
    ASSERT_TRUE(asked->receivedAtLeast(36));
    AgwReader reader;
    const QByteArray& got = asked->received;
    const auto packets = reader.Take(
        std::span(reinterpret_cast<const uint8_t*>(got.constData()), static_cast<size_t>(got.size())));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].kind, 'K');
    EXPECT_EQ(packets[0].callFrom, "G4XYZ");
    // Nothing can be waited for when nothing should come, so a stray frame gets a moment to
    // arrive.
    QTest::qWait(100);
    EXPECT_TRUE(silent->received.isEmpty());
}

TEST_F(TncServerTest, LineThatCannotBeAx25GoesToNoTncClientAndIsCounted)
{
    Started(TncServer::Protocol::Kiss);
    auto client = Connect();
    // G4ABCDEF has eight characters, and an AX.25 address holds six at most, so this line has no
    // frame.
    server->SendToAll(QStringLiteral("G4XYZ>APRS,qAR,G4ABCDEF:>internet\r"));
    server->SendToAll(QStringLiteral("G4XYZ>APRS:>after\r"));
    const QByteArray expected = KissFrameOf("G4XYZ>APRS:>after");
    ASSERT_TRUE(client->receivedAtLeast(expected.size()));
    // Equality shows that nothing was sent for the first line, as its bytes would stand in front.
    EXPECT_EQ(client->received, expected);
    EXPECT_EQ(server->drops().count(TncDrop::NotAx25), 1u);
}

TEST_F(TncServerTest, GarbageFromClientsNeverStopsThePort)
{
    for (const auto protocol : {TncServer::Protocol::Kiss, TncServer::Protocol::Agw}) {
        Started(protocol);
        auto noisy = Connect();
        QByteArray garbage(256 * 1024, '\0');
        auto* random = QRandomGenerator::global();
        for (char& c : garbage)
            c = static_cast<char>(random->bounded(256));
        noisy->send(garbage);
        QTest::qWait(200);
        // The port still takes new clients and serves them.
        auto fresh = Connect();
        if (protocol == TncServer::Protocol::Kiss) {
            fresh->send(KissFrameOf("G4ABC>APRS:>still here"));
            // Looks for the line among any others, since random bytes may happen to form a frame
            // too.
            EXPECT_TRUE(WaitFor([&] { return lines.contains(QStringLiteral("G4ABC>APRS:>still here")); }));
        } else {
            fresh->send(AgwRequest('R'));
            EXPECT_TRUE(fresh->receivedAtLeast(36 + 8));
        }
        lines.clear();
        // The next protocol starts with no lines and no connections from this round.
        server.reset();
    }
}

TEST_F(TncServerTest, ClientThatNeverReadsIsClosedOnceItsBacklogPassesTheBound)
{
    constexpr qint64 kLimit = 64 * 1024;
    Started(TncServer::Protocol::Kiss, kLimit);
    // This client never reads, so the system's socket buffers fill first and only then does the
    // server's own backlog grow.
    const int stuck = ConnectNonReadingClient(server->boundPort());
    ASSERT_GE(stuck, 0);
    ASSERT_TRUE(WaitFor([&] { return server->connectionCount() == 1; }));
    auto reader = Connect();

    QByteArray sent;
    const QString payload = QString(200, QLatin1Char('p'));
    // Stops as soon as one client is closed. The upper bound, 65536 lines of over 200 characters,
    // is more than 13 million bytes, far beyond the 64 KB limit and room for the buffers as well.
    for (int i = 0; i < 64 * 1024 && server->connectionCount() == 2; ++i) {
        // The six-digit number makes each line different, so a lost or swapped frame shows in the
        // comparison at the end.
        const QString line = QStringLiteral("G4XYZ>APRS:%1 ").arg(i, 6, 10, QLatin1Char('0')) + payload;
        server->SendToAll(line);
        sent += KissFrameOf(line.toLatin1().constData());
        // Lets the server write and the reading client read between lines. Without it the good
        // client's backlog would grow past the limit as well.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(server->connectionCount(), 1)
        << "stuck client still connected after " << sent.size() << " bytes";
    EXPECT_EQ(server->drops().count(TncDrop::SlowClient), 1u);
    ASSERT_TRUE(reader->receivedAtLeast(sent.size()));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both byte arrays, possibly
    // megabytes, on a mismatch.
    EXPECT_TRUE(reader->received == sent);
    ::close(stuck);
}

TEST_F(TncServerTest, PortThatCannotBeOpenedIsWrittenOnceToStandardError)
{
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::LocalHost, 0));
    TncServer kiss(TncServer::Protocol::Kiss, {});
    TncServer off(TncServer::Protocol::Agw, {});
    {
        StderrCapture err;
        EXPECT_FALSE(kiss.Start(QHostAddress(QHostAddress::LocalHost), occupier.serverPort()));
        // Port 0 means the port is off: Start returns false but writes nothing, so the one line
        // counted below belongs to the KISS port.
        EXPECT_FALSE(off.Start(QHostAddress(QHostAddress::LocalHost), 0));
        // Sending to and stopping a server that never opened must be harmless and add no output.
        kiss.SendToAll(QStringLiteral("G4XYZ>APRS:x\r"));
        kiss.Stop();
        off.Stop();
        const QString text = err.text();
        EXPECT_EQ(text.count(QStringLiteral("\n")), 1) << text.toStdString();
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("sonvale: the KISS port %1 on 127.0.0.1 cannot be opened (")
                                .arg(occupier.serverPort())))
            << text.toStdString();
    }
    EXPECT_FALSE(kiss.listening());
    EXPECT_FALSE(off.listening());
}

TEST_F(TncServerTest, DropsAreWrittenToStandardErrorAtClosePerReason)
{
    Started(TncServer::Protocol::Kiss);
    auto client = Connect();
    // AX.25 marks the last address byte by its lowest bit. 0x82 has that bit clear, so after 14
    // bytes the address field is still open and the frame counts as truncated.
    const QByteArray nonUi = Wire(KissEncodeData(Bytes(14, 0x82)));  // addresses never end
    client->send(QByteArray(3000, 'x').prepend(char(kFend)).append(char(kFend)) + nonUi
                 + KissFrameOf("G4ABC>APRS:>ok"));
    // The good frame was sent last, so once its line is in, both bad ones have been dropped and
    // counted.
    ASSERT_TRUE(WaitFor([&] { return lines.size() == 1; }));
    StderrCapture err;
    server->Stop();
    EXPECT_EQ(err.text().toStdString(),
              "sonvale: the KISS port dropped 1 frames longer than 2 KB, 1 truncated frames.\n");
}

TEST_F(TncServerTest, ConnectionClosedWhileItsFrameIsHandledTakesNoMoreFrames)
{
    // Built by hand rather than through Started, as the hook has to stop the server from inside
    // its own frame handling.
    TncServer::Hooks hooks;
    hooks.lineIn = [this](const QString& line) -> std::optional<LineDrop> {
        lines.append(line);
        server->Stop();  // the program closing while the first frame goes on
        return std::nullopt;
    };
    server = std::make_unique<TncServer>(TncServer::Protocol::Kiss, std::move(hooks));
    ASSERT_TRUE(server->Start(QHostAddress(QHostAddress::LocalHost), FreeLoopbackPort()));
    auto client = Connect();
    // Both frames go in one write, so the second can already be waiting when the first one's hook
    // stops the server.
    client->send(KissFrameOf("G4ABC>APRS:>one") + KissFrameOf("G4ABC>APRS:>two"));
    ASSERT_TRUE(WaitFor([&] { return !lines.isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(lines, QStringList({"G4ABC>APRS:>one"}));
    EXPECT_EQ(server->connectionCount(), 0);
}

// Out of file descriptors on a port that has served: a second's pause
// between tries, one line on standard error for the spell, and the waiting
// client is taken once descriptors are free.
TEST_F(TncServerTest, OutOfDescriptorsPausesAcceptingSaysSoOnceAndServesAgain)
{
    for (const auto protocol : {TncServer::Protocol::Kiss, TncServer::Protocol::Agw}) {
        Started(protocol);
        SCOPED_TRACE(server->name().toStdString());
        auto first = Connect();
        // The socket is made before the descriptors run out, as it needs one itself.
        const int waiting = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(waiting, 0);
        StderrCapture err;
        DescriptorExhaustion exhaustion;
        ASSERT_TRUE(exhaustion.active());
        // The system completes the connection in the listening queue, so this can succeed although
        // the server cannot accept it yet.
        const bool connected = ConnectRaw(waiting, server->boundPort());
        // Two pauses mean that a second try failed too, so the single line expected below really
        // covers a repeated failure.
        const bool retried = WaitFor([&] { return server->acceptPauses() >= 2; });
        const bool pausedMeanwhile = server->acceptPaused();
        // The results so far are held in variables and checked after this, when descriptors are
        // free again.
        exhaustion.Release();
        ASSERT_TRUE(connected);
        ASSERT_TRUE(retried);
        EXPECT_TRUE(pausedMeanwhile);
        // The waiting client never reconnects: the next try takes it from the queue, beside the
        // first one.
        EXPECT_TRUE(WaitFor([&] { return server->connectionCount() == 2; }));
        EXPECT_FALSE(server->acceptPaused());
        EXPECT_EQ(err.text().toStdString(),
                  "sonvale: the " + server->name().toStdString()
                      + " port cannot take a connection (Too many open files); trying again every second.\n");
        ::close(waiting);
        server.reset();
    }
}
