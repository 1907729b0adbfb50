// The client server over real loopback connections.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "GatewayTestSupport.h"
#include "gateway/ClientServer.h"

namespace {

// Runs one server at a time and records what it hands on: the hooks append to lines and messages,
// which the tests compare whole. Server and clients share the test's thread, so nothing moves
// between them unless a wait runs the event loop. The server is declared last and so destroyed
// first, while the members its hooks write to still exist.
class ClientServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // With port 0 the system picks a free port; the tests learn it from boundPort().
        WriteServerProfile(IniPath(), QStringLiteral("PORT=0\n"));
    }

    QString IniPath() const { return dir.path() + QStringLiteral("/sonvale.INI"); }

    // Replaces the server of an earlier call, so a reference returned before is dead afterwards.
    // The server is not listening yet, which lets a test look at a start that fails.
    ClientServer& MakeServer(qint64 backlogLimit = ClientServer::kDefaultBacklogLimit)
    {
        ClientServer::Hooks hooks;
        hooks.iniName = [this] { return IniPath(); };
        hooks.lineIn = [this](const QString& line) -> std::optional<LineDrop> {
            lines.append(line);
            return std::nullopt;
        };
        hooks.message = [this](const QString& text, bool isError) { messages.push_back({text, isError}); };
        server = std::make_unique<ClientServer>(std::move(hooks), backlogLimit);
        return *server;
    }

    ClientServer& StartedServer(qint64 backlogLimit = ClientServer::kDefaultBacklogLimit)
    {
        ClientServer& s = MakeServer(backlogLimit);
        EXPECT_TRUE(s.StartServer());
        return s;
    }

    // Connects a client and waits until the server has given it a slot.
    std::unique_ptr<TestClient> Connect()
    {
        // A slot holds -1 while a client has it and 0 while it is free. Counting the -1 entries
        // works for a reused slot too, where the table's size would not change.
        const auto inUse = [this] {
            return std::count(server->intClientState().begin(), server->intClientState().end(), -1);
        };
        // Taken before the client exists, because waiting for its connection already runs the
        // event loop and may let the server accept it.
        const auto before = inUse();
        auto client = std::make_unique<TestClient>(server->boundPort());
        EXPECT_TRUE(client->connected());
        EXPECT_TRUE(WaitFor([&] { return inUse() == before + 1; }));
        return client;
    }

    // Waits for at least this many lines; the tests then compare the whole list, so a line too
    // many that has arrived by then shows up as well.
    bool LinesReach(qsizetype count)
    {
        return WaitFor([&] { return lines.size() >= count; });
    }

    std::vector<int16_t> State() const { return server->intClientState(); }

    struct Message {
        QString text;
        bool isError;
    };
    QTemporaryDir dir;
    QStringList lines;
    std::vector<Message> messages;
    std::unique_ptr<ClientServer> server;
};

TEST_F(ClientServerTest, LineSplitOverTwoWritesIsHandedOnOnce)
{
    ClientServer& s = StartedServer();
    auto client = Connect();
    client->send("G4ABC>APRS:hel");
    // The 14 characters sent so far must have reached slot 1 before the rest follows, or TCP could
    // deliver both writes as one piece and nothing would be split.
    ASSERT_TRUE(WaitFor([&] { return s.pendingLineLength(1) == 14; }));
    EXPECT_TRUE(lines.isEmpty());
    client->send("lo\r");
    // A closing line gives the wait a definite end: by the time it arrives, a second copy of the
    // first line would already stand before it.
    client->send("G4ABC>APRS:sentinel\r");
    ASSERT_TRUE(LinesReach(2));
    EXPECT_EQ(lines, QStringList({"G4ABC>APRS:hello", "G4ABC>APRS:sentinel"}));
}

TEST_F(ClientServerTest, LineEndsFromClients)
{
    StartedServer();
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList expected;
    } cases[] = {
        {"CR LF", "A>B:1\r\nA>B:2\r\n", {"A>B:1", "A>B:2"}},
        {"LF CR", "A>B:1\n\rA>B:2\n\r", {"A>B:1", "A>B:2"}},
        {"LF only waits for a CR", "A>B:1\nA>B:2\n\r", {"A>B:1A>B:2"}},
        {"bare CR hands on an empty line", "\r", {""}},
    };
    // Earlier clients stay connected but send nothing more, so each case starts with an empty line
    // buffer and only its own client adds to lines.
    std::vector<std::unique_ptr<TestClient>> clients;  // one connection per case
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        clients.push_back(Connect());
        // The added line marks the end of the case. In the third case the line feeds are dropped
        // and the one carriage return joins both parts to A>B:1A>B:2, then end follows.
        clients.back()->send(c.bytes + "end\r");
        ASSERT_TRUE(LinesReach(c.expected.size() + 1));
        EXPECT_EQ(lines, c.expected + QStringList{"end"});
    }
}

TEST_F(ClientServerTest, SlotsAreReusedLowestFirstAndTheTableGrowsByOne)
{
    StartedServer();
    // The table starts with one entry, slot 0, which stays 0 throughout; the first client gets
    // slot 1.
    EXPECT_EQ(State(), std::vector<int16_t>({0}));
    auto first = Connect();
    auto second = Connect();
    EXPECT_EQ(State(), std::vector<int16_t>({0, -1, -1}));

    first->socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return State()[1] == 0; }));
    // A freed slot stays in the table, so the second client keeps its number 2.
    EXPECT_EQ(State(), std::vector<int16_t>({0, 0, -1}));

    auto third = Connect();  // takes slot 1 again
    EXPECT_EQ(State(), std::vector<int16_t>({0, -1, -1}));
    auto fourth = Connect();  // no slot free: the table grows
    EXPECT_EQ(State(), std::vector<int16_t>({0, -1, -1, -1}));

    // The reused slot serves its new client: its line comes through whole.
    third->send("G4CCC>APRS:third\r");
    ASSERT_TRUE(LinesReach(1));
    EXPECT_EQ(lines, QStringList({"G4CCC>APRS:third"}));
}

TEST_F(ClientServerTest, EveryClientGetsEveryLineInOrderAndNothingIsEchoed)
{
    ClientServer& s = StartedServer();
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(Connect());

    clients[0]->send("G4ABC>APRS:from a client\r");
    // The client's line is known to have been handled before the server sends its own, so an echo
    // of it would stand in front of the expected text.
    ASSERT_TRUE(LinesReach(1));
    const QByteArray expected = "G4XYZ>APRS:one\rG4XYZ>APRS:two\rG4XYZ>APRS:three\r";
    s.SendToAllClients(QStringLiteral("G4XYZ>APRS:one\r"));
    s.SendToAllClients(QStringLiteral("G4XYZ>APRS:two\r"));
    s.SendToAllClients(QStringLiteral("G4XYZ>APRS:three\r"));
    for (auto& client : clients) {
        ASSERT_TRUE(client->receivedAtLeast(expected.size()));
        EXPECT_EQ(client->received, expected);
    }
}

TEST_F(ClientServerTest, ClientLeavingMidLineDoesNotCorruptAnothersLine)
{
    StartedServer();
    auto leaving = Connect();
    auto staying = Connect();
    leaving->send("G4AAA>AP");
    staying->send("G4BBB>AP");
    // Both unfinished lines, 8 characters each, are now held at the same time, in slots 1 and 2.
    ASSERT_TRUE(
        WaitFor([&] { return server->pendingLineLength(1) == 8 && server->pendingLineLength(2) == 8; }));

    leaving->socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return State()[1] == 0; }));
    staying->send("RS:b\r");
    auto newcomer = Connect();  // reuses the slot the leaver had
    // Had the leaver's text stayed in slot 1, this line would come out as G4AAA>APG4CCC>APRS:c.
    newcomer->send("G4CCC>APRS:c\r");
    ASSERT_TRUE(LinesReach(2));
    EXPECT_EQ(lines, QStringList({"G4BBB>APRS:b", "G4CCC>APRS:c"}));
}

TEST_F(ClientServerTest, LineSentJustBeforeClosingStillGoesOut)
{
    StartedServer();
    auto client = Connect();
    client->send("G4ABC>APRS:last words\r");
    // The close follows the line at once, so the server may find the data and the end of the
    // connection together; it has to hand on the line before it frees the slot.
    client->socket.disconnectFromHost();
    ASSERT_TRUE(LinesReach(1));
    EXPECT_EQ(lines, QStringList({"G4ABC>APRS:last words"}));
    EXPECT_TRUE(WaitFor([&] { return State()[1] == 0; }));
}

TEST_F(ClientServerTest, ClientResetWhileBeingSentToIsDroppedAndTheOthersStillGetTheText)
{
    StartedServer();
    const int vanishing = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->boundPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This blocking connect returns without the event loop, because the system completes the
    // handshake for the listening socket. The server accepts the connection in the wait that
    // follows.
    ASSERT_EQ(::connect(vanishing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(WaitFor([&] { return State().size() == 2 && State()[1] == -1; }));
    auto staying = Connect();

    // Closed with a reset; the server learns of it only when it sends.
    const linger abortive{1, 0};
    ::setsockopt(vanishing, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(vanishing);
    QByteArray expected;
    // Slot 1 comes before slot 2, so a send that stopped at the failed client would leave the
    // other one without its text.
    for (int i = 0; i < 3; ++i) {
        const QString line = QStringLiteral("G4XYZ>APRS:%1\r").arg(i);
        server->SendToAllClients(line);
        expected += line.toLatin1();
    }
    ASSERT_TRUE(staying->receivedAtLeast(expected.size()));
    EXPECT_EQ(staying->received, expected);
    EXPECT_TRUE(WaitFor([&] { return State()[1] == 0; }));
    EXPECT_EQ(State()[2], -1);
}

TEST_F(ClientServerTest, OverLongLineIsDiscardedAndTheConnectionStaysOpen)
{
    StartedServer();
    auto client = Connect();
    // If any piece of the 40000 characters were handed on, it would arrive ahead of the line that
    // follows them.
    client->send(QByteArray(40000, 'x') + "\rG4ABC>APRS:after\r");
    ASSERT_TRUE(LinesReach(1));
    EXPECT_EQ(lines, QStringList({"G4ABC>APRS:after"}));
    EXPECT_EQ(State(), std::vector<int16_t>({0, -1}));
}

TEST_F(ClientServerTest, ClientThatNeverReadsIsClosedOnceItsBacklogPassesTheBound)
{
    constexpr qint64 kLimit = 64 * 1024;
    StartedServer(kLimit);

    // A client with a tiny receive window that never reads.
    const int stuck = ConnectNonReadingClient(server->boundPort());
    ASSERT_GE(stuck, 0);
    ASSERT_TRUE(WaitFor([&] { return State().size() == 2 && State()[1] == -1; }));
    auto reader = Connect();

    // Keep sending until the stuck client is dropped; give up after 64 MB.
    QByteArray sent;
    const QString payload = QString(1000, QLatin1Char('p'));
    // A line has 1019 bytes (18 of heading, 1000 of payload and the carriage return), so about 65
    // unsent lines pass the 64 KiB bound. The system's socket buffers take their share first,
    // which is why far more may have to be sent.
    for (int i = 0; i < 64 * 1024 && State()[1] == -1; ++i) {
        // The six-digit number makes each line different, so a lost or swapped line shows in the
        // comparison.
        const QString line
            = QStringLiteral("G4XYZ>APRS:%1 ").arg(i, 6, 10, QLatin1Char('0')) + payload + QLatin1Char('\r');
        server->SendToAllClients(line);
        sent += line.toLatin1();
        // Lets the reader take its data in each round; otherwise its own backlog would grow past
        // the bound as well.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(State()[1], 0) << "stuck client still connected after " << sent.size() << " bytes";
    EXPECT_EQ(State()[2], -1);
    // The reader was never held back: it has every line, in order.
    ASSERT_TRUE(reader->receivedAtLeast(sent.size()));
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(reader->received == sent);
    ::close(stuck);
}

TEST_F(ClientServerTest, PortAlreadyInUseFailsTheStart)
{
    // A port the profile can hold (up to 32767) that something else has taken.
    QTcpServer occupier;
    // A port that is already taken makes listen fail, and the loop goes on to the next. The
    // address is loopback because the server binds there when the profile names no other, and only
    // then do the two collide.
    for (quint16 port = 20000; port < 32000 && !occupier.isListening(); ++port)
        occupier.listen(QHostAddress::LocalHost, port);
    ASSERT_TRUE(occupier.isListening());
    WriteServerProfile(IniPath(), QStringLiteral("PORT=%1\n").arg(occupier.serverPort()));
    ClientServer& s = MakeServer();
    EXPECT_FALSE(s.StartServer());
    EXPECT_FALSE(s.blnListening());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].isError);
    // The system's own words stand between the quotes.
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral(
        "An error occurred intialisation the local APRS server. The system error message is '")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("in use'"))) << messages[0].text.toStdString();

    // Nothing to send to and nothing to stop, without a word.
    s.SendToAllClients(QStringLiteral("G4XYZ>APRS:x\r"));
    s.StopServer();
    // Still only the message from the failed start: sending and stopping added none.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ClientServerTest, PortBeyond32767FailsTheStartWithOverflow)
{
    // 40000 is above 32767, the highest port the profile can hold; the message then carries the
    // word Overflow where the system's text would stand.
    WriteServerProfile(IniPath(), QStringLiteral("PORT=40000\n"));
    ClientServer& s = MakeServer();
    EXPECT_FALSE(s.StartServer());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].text.toStdString(),
        "An error occurred intialisation the local APRS server. The system error message is 'Overflow'");
    EXPECT_TRUE(messages[0].isError);
}

TEST_F(ClientServerTest, ListensOnLoopbackUnlessTheProfileNamesAnotherAddress)
{
    const struct {
        const char* profile;
        QHostAddress address;
    } cases[] = {
        {"PORT=0\n", QHostAddress(QHostAddress::LocalHost)},
        {"PORT=0\nBIND_ADDRESS=0.0.0.0\n", QHostAddress(QHostAddress::AnyIPv4)},
        {"PORT=0\nBIND_ADDRESS=not an address\n", QHostAddress(QHostAddress::LocalHost)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        WriteServerProfile(IniPath(), QString::fromLatin1(c.profile));
        // The server of the previous case is destroyed here, and port 0 gives each one a port of
        // its own.
        ClientServer& s = MakeServer();
        ASSERT_TRUE(s.StartServer());
        EXPECT_EQ(s.bindAddress(), c.address);
    }
    // A missing key is written back with its default, like every key.
    WriteServerProfile(IniPath(), QStringLiteral("PORT=0\n"));
    ASSERT_TRUE(MakeServer().StartServer());
    // Read without running the event loop, so the key must be in the file by the time StartServer
    // returns.
    QFile profile(IniPath());
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(profile.readAll().contains("BIND_ADDRESS=127.0.0.1"));
}

TEST_F(ClientServerTest, StopClosesEveryConnection)
{
    ClientServer& s = StartedServer();
    auto a = Connect();
    auto b = Connect();
    s.StopServer();
    EXPECT_FALSE(s.blnListening());
    // Checked with no wait: StopServer frees the slots before it returns and keeps the table at
    // its size. The clients notice the close only when the event loop runs, hence the wait below.
    EXPECT_EQ(State(), std::vector<int16_t>({0, 0, 0}));
    EXPECT_TRUE(WaitFor([&] {
        return a->socket.state() == QAbstractSocket::UnconnectedState
               && b->socket.state() == QAbstractSocket::UnconnectedState;
    }));
}

// Out of file descriptors, on a listener's very first accept and, the usual
// case, on one that has served for a while: it must neither spin on the
// connection it cannot take nor stay silent, and it takes that connection
// once descriptors are free again.
TEST_F(ClientServerTest, OutOfDescriptorsPausesAcceptingSaysSoOnceAndServesAgain)
{
    for (const int servedBefore : {0, 1}) {
        SCOPED_TRACE(servedBefore ? "after serving" : "first accept");
        messages.clear();
        StartedServer();
        std::unique_ptr<TestClient> first;
        if (servedBefore)
            first = Connect();
        // Opened before the descriptors run out; connecting it later needs no new one in this
        // process, while accepting it does.
        const int waiting = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(waiting, 0);
        DescriptorExhaustion exhaustion;
        ASSERT_TRUE(exhaustion.active());
        const bool connected = ConnectRaw(waiting, server->boundPort());
        // Paused twice: the try after the first pause failed as well.
        const bool retried = WaitFor([&] { return server->acceptPauses() >= 2; });
        // Read while the descriptors are still used up; the checks follow once they are free
        // again.
        const bool pausedMeanwhile = server->acceptPaused();
        exhaustion.Release();
        ASSERT_TRUE(connected);
        ASSERT_TRUE(retried) << messages.size() << " messages";
        EXPECT_TRUE(pausedMeanwhile);
        // At least two accepts have failed by now, yet only the first was reported.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_FALSE(messages[0].isError);
        EXPECT_EQ(messages[0].text.toStdString(), "Server TCP/IP error: 'Too many open files'.");

        // Slot 0, the waiting client and, in the second round, the one served before: 2 or 3
        // entries, with the waiting client in the last.
        const auto slots = static_cast<size_t>(servedBefore) + 2;
        EXPECT_TRUE(WaitFor([&] { return State().size() == slots && State().back() == -1; }));
        EXPECT_FALSE(server->acceptPaused());
        // A fresh connection shows that accepting goes on normally; no slot is free, so the table
        // grows by one.
        auto later = Connect();
        EXPECT_EQ(State().size(), slots + 1);
        EXPECT_EQ(messages.size(), 1u) << messages.back().text.toStdString();
        ::close(waiting);
        server.reset();
    }
}

}  // namespace
