/*
 * Listens on one port for TNC clients, gives each socket a KISS or AGWPE session and moves bytes
 * both ways. Incoming bytes go through Read into the session's Feed and Step, whose hooks call
 * back into the server with lines and replies; heard lines go through SendToAll to the open
 * connections and out by Send. Close may run deep inside Read, Send or a session hook, so the open
 * flag is tested again after calls that can reach it. Drops are counted for the whole server, not
 * per client, and Stop writes them out.
 */
#include "gateway/TncServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "gateway/ConnectionAcceptor.h"
#include "gateway/TncSession.h"

namespace {

constexpr qint64 kReadChunk = 64 * 1024;  // bounds what waits unparsed at once
const char* const kPortName = "PSK31 channel (Sonvale)";

std::span<const uint8_t> AsBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

QByteArray ToQByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// One client: its socket and its protocol session. Deleted later, never while
// one of its own handlers may still be on the stack.
class TncConnection : public QObject {
public:
    TncConnection(QTcpSocket* socket, QObject* parent) : QObject(parent), socket(socket)
    {
        // The socket becomes a child of the connection, so deleting the connection later frees
        // both.
        socket->setParent(this);
    }
    QTcpSocket* socket;
    std::unique_ptr<TncSession> session;
    bool open = true;
};

TncServer::TncServer(Protocol protocol, Hooks hooks, qint64 backlogLimit, QObject* parent)
    : QObject(parent),
      m_protocol(protocol),
      m_hooks(std::move(hooks)),
      m_backlogLimit(backlogLimit),
      m_listener(new QTcpServer(this))
{
}

TncServer::~TncServer() = default;

QString TncServer::name() const
{
    return m_protocol == Protocol::Kiss ? QStringLiteral("KISS") : QStringLiteral("AGWPE");
}

bool TncServer::listening() const { return m_listener->isListening(); }

quint16 TncServer::boundPort() const { return m_listener->isListening() ? m_listener->serverPort() : 0; }

bool TncServer::acceptPaused() const { return m_acceptor && m_acceptor->paused(); }

int TncServer::acceptPauses() const { return m_acceptor ? m_acceptor->pauses() : 0; }

bool TncServer::Start(const QHostAddress& address, quint16 port)
{
    // Port 0 opens nothing here, although listen would take it as a request for a port of the
    // system's choice. A call on a started server changes nothing and returns true.
    if (port == 0 || m_started)
        return m_started;
    if (!m_listener->listen(address, port)) {
        std::fprintf(stderr,
                     "sonvale: the %s port %u on %s cannot be opened (%s); %s clients are not served.\n",
                     qPrintable(name()), static_cast<unsigned>(port), qPrintable(address.toString()),
                     qPrintable(m_listener->errorString()), qPrintable(name()));
        std::fflush(stderr);
        return false;
    }
    ConnectionAcceptor::Hooks acceptorHooks;
    acceptorHooks.accepted = [this](QTcpSocket* socket) { Accept(socket); };
    acceptorHooks.failing = [this](const QString& systemText) {
        std::fprintf(stderr,
                     "sonvale: the %s port cannot take a connection (%s); trying again every second.\n",
                     qPrintable(name()), qPrintable(systemText));
        std::fflush(stderr);
    };
    m_acceptor = std::make_unique<ConnectionAcceptor>(*m_listener, std::move(acceptorHooks));
    m_started = true;
    return true;
}

void TncServer::Stop()
{
    if (!m_started)
        return;
    m_started = false;
    // The acceptor was built on the listener and calls Accept, so it goes first, before the
    // listener and the connections are closed.
    m_acceptor.reset();
    m_listener->close();
    // The loop ends because connections on the list are open: Close clears the flag and erases the
    // entry together, so each pass shortens the list.
    while (!m_connections.empty())
        Close(m_connections.back());
    if (m_drops.total() > 0) {
        std::fprintf(stderr, "sonvale: the %s port dropped %s.\n", qPrintable(name()),
                     m_drops.Summary().c_str());
        std::fflush(stderr);
    }
    if (m_lineDrops.total() > 0) {
        std::fprintf(stderr, "sonvale: the %s port's client lines dropped: %s.\n", qPrintable(name()),
                     qPrintable(m_lineDrops.Summary()));
        std::fflush(stderr);
    }
}

void TncServer::Accept(QTcpSocket* socket)
{
    auto* connection = new TncConnection(socket, this);
    TncSessionHooks hooks;
    hooks.lineIn = [this](const std::string& line) {
        // Latin-1 turns each byte into one character, so payload bytes above 127 keep their values
        // instead of being decoded as UTF-8. A returned reason means the line was refused, and it
        // is counted here.
        if (const std::optional<LineDrop> drop
            = m_hooks.lineIn(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()))))
            m_lineDrops.Add(*drop);
    };
    // The raw pointer stays good for as long as the hook is held, since the connection owns the
    // session that holds it.
    hooks.reply = [this, connection](const Bytes& bytes) { Send(connection, ToQByteArray(bytes)); };
    hooks.framesWaiting = [this] { return m_hooks.framesWaiting ? m_hooks.framesWaiting() : 0; };
    hooks.timeOfDay = [] { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString(); };
    hooks.drops = &m_drops;
    if (m_protocol == Protocol::Kiss)
        connection->session = std::make_unique<KissSession>(std::move(hooks));
    else
        connection->session = std::make_unique<AgwSession>(std::move(hooks), kPortName);
    m_connections.push_back(connection);

    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { Read(connection); });
    // What arrived whole just before the end still counts.
    connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
        Read(connection);
        Close(connection);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, connection](QAbstractSocket::SocketError) {
        Read(connection);
        Close(connection);
    });
    // The socket may have dropped before the handlers above were connected; no later signal would
    // then close it.
    if (socket->state() != QAbstractSocket::ConnectedState)
        Close(connection);
}

void TncServer::Read(TncConnection* connection)
{
    while (connection->open) {
        // With 150 KB waiting, this takes 64, 64 and 22 KB, each parsed before the next is read.
        const QByteArray chunk = connection->socket->read(kReadChunk);
        if (chunk.isEmpty())
            return;
        // In a KISS session Feed only queues frames and Step handles one of them, so a connection
        // closed midway leaves its remaining frames unhandled.
        connection->session->Feed(AsBytes(chunk));
        // Handing a frame on may close this very connection.
        while (connection->open && connection->session->Step()) {
        }
    }
}

void TncServer::Send(TncConnection* connection, const QByteArray& bytes)
{
    if (!connection->open)
        return;
    QTcpSocket* socket = connection->socket;
    socket->write(bytes);
    // Hand the bytes to the system now, so what stays behind is what the
    // client has not taken.
    socket->flush();
    // Writing can fail and run the error handler, which closes the connection, so the flag is
    // tested again. A backlog of exactly the limit is still accepted.
    if (connection->open && socket->bytesToWrite() > m_backlogLimit) {
        m_drops.Add(TncDrop::SlowClient);
        Close(connection);
    }
}

void TncServer::Close(TncConnection* connection)
{
    // One connection can get here twice: a disconnect handler calls Read, a reply sent from there
    // may close the connection, and the handler then calls Close itself. The second call must do
    // nothing.
    if (!connection->open)
        return;
    connection->open = false;
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), connection),
                        m_connections.end());
    // The handlers are cut off before abort, which can itself signal the disconnect. Abort throws
    // away unsent bytes instead of waiting for a client that may not be reading.
    connection->socket->disconnect(this);
    connection->socket->abort();
    connection->deleteLater();
}

void TncServer::SendToAll(const QString& line)
{
    if (m_connections.empty())
        return;
    QByteArray text = line.toLatin1();
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    const auto frame
        = MonitorLineToFrame(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    // Counted once per line however many clients are connected, and not at all when there are
    // none, because of the early return above.
    if (!frame) {
        m_drops.Add(TncDrop::NotAx25);
        return;
    }
    // Encoded once for all clients; each session then wraps the same bytes in its own protocol.
    const Bytes encoded = EncodeAx25(*frame);
    // A copy: a client closed for not reading leaves the list meanwhile.
    const std::vector<TncConnection*> connections = m_connections;
    for (TncConnection* connection : connections) {
        // A connection closed during this loop is still valid to look at, because deleteLater
        // frees it only when control returns to the event loop.
        if (!connection->open)
            continue;
        const Bytes bytes = connection->session->Heard(*frame, encoded);
        if (!bytes.empty())
            Send(connection, ToQByteArray(bytes));
    }
}
