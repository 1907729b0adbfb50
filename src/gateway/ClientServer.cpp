#include "gateway/ClientServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <limits>
#include <utility>

#include "gateway/ConnectionAcceptor.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"

namespace {

const QString kDefaultPort = QStringLiteral("3131");
const QString kDefaultBindAddress = QStringLiteral("127.0.0.1");

// Slot numbers are 16-bit, so the table holds at most entries 0 to 32767.
constexpr size_t kMaxTableSize = static_cast<size_t>(std::numeric_limits<int16_t>::max()) + 1;

}  // namespace

ClientServer::ClientServer(Hooks hooks, qint64 backlogLimit, QObject* parent)
    : QObject(parent),
      m_hooks(std::move(hooks)),
      m_backlogLimit(backlogLimit),
      m_listener(new QTcpServer(this))
{
}

ClientServer::~ClientServer() = default;

bool ClientServer::StartServer()
{
    if (m_blnListening)
        return true;
    QString failure;
    if (!ReadServerPort())
        failure = QStringLiteral("Overflow");
    ReadBindAddress();
    m_intClientState.assign(1, 0);
    m_sockServer.assign(1, nullptr);
    m_strClientLine.assign(1, ClientLineBuffer{});
    m_clientDrops.assign(1, ClientDrops{});
    if (failure.isEmpty() && !m_listener->listen(m_bindAddress, static_cast<quint16>(m_intServerPort)))
        failure = m_listener->errorString();
    if (!failure.isEmpty()) {
        m_hooks.message(QStringLiteral("An error occurred intialisation the local APRS server. ")
                            + QStringLiteral("The system error message is '") + failure + QLatin1Char('\''),
                        true);
        return false;
    }
    ConnectionAcceptor::Hooks acceptorHooks;
    acceptorHooks.accepted = [this](QTcpSocket* socket) { AcceptClient(socket); };
    // Once per spell: while the system is out of, say, file descriptors every
    // retry fails alike, and nobody needs a box each time.
    acceptorHooks.failing = [this](const QString& systemText) { ReportSocketError(0, systemText); };
    m_acceptor = std::make_unique<ConnectionAcceptor>(*m_listener, std::move(acceptorHooks));
    m_blnListening = true;
    return true;
}

bool ClientServer::ReadServerPort()
{
    const auto port
        = ProfileInt16(IniReadString(m_hooks.iniName(), profile::kServer, profile::kPort, kDefaultPort));
    if (!port)
        return false;
    // A negative number is no port at all: fall back to the default in memory
    // rather than listen somewhere nobody expects.
    m_intServerPort = *port >= 0 ? *port : static_cast<int16_t>(kDefaultPort.toInt());
    return true;
}

void ClientServer::ReadBindAddress()
{
    const QString text
        = IniReadString(m_hooks.iniName(), profile::kServer, profile::kBindAddress, kDefaultBindAddress);
    // An address that does not parse must not widen the exposure: loopback.
    if (!m_bindAddress.setAddress(text.trimmed()))
        m_bindAddress = QHostAddress(QHostAddress::LocalHost);
}

uint16_t ClientServer::boundPort() const { return m_listener->isListening() ? m_listener->serverPort() : 0; }

qsizetype ClientServer::pendingLineLength(int index) const
{
    return index > 0 && static_cast<size_t>(index) < m_strClientLine.size() ? m_strClientLine[index].pending()
                                                                            : 0;
}

bool ClientServer::acceptPaused() const { return m_acceptor && m_acceptor->paused(); }

int ClientServer::acceptPauses() const { return m_acceptor ? m_acceptor->pauses() : 0; }

void ClientServer::StopServer()
{
    if (!m_blnListening)
        return;
    m_blnListening = false;
    m_acceptor.reset();
    m_listener->close();
    for (size_t i = 1; i < m_intClientState.size(); ++i)
        CloseClient(static_cast<int>(i));
}

void ClientServer::AcceptClient(QTcpSocket* socket)
{
    size_t slot = 1;
    while (slot < m_intClientState.size() && m_intClientState[slot] == -1)
        ++slot;
    if (slot == m_intClientState.size()) {
        if (slot == kMaxTableSize) {  // every slot number in use: refuse
            socket->abort();
            socket->deleteLater();
            return;
        }
        m_intClientState.push_back(0);
        m_sockServer.push_back(nullptr);
        m_strClientLine.emplace_back();
        m_clientDrops.emplace_back();
    }
    const int index = static_cast<int>(slot);
    socket->setParent(this);
    m_intClientState[slot] = -1;
    m_sockServer[slot] = socket;
    m_strClientLine[slot] = ClientLineBuffer{};
    m_clientDrops[slot] = ClientDrops{
        socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort()), {}};

    // A slot number outlives its socket; each handler checks that the slot
    // still holds this very socket before acting.
    connect(socket, &QTcpSocket::readyRead, this, [this, index, socket] {
        if (HoldsSocket(index, socket))
            ReadClient(index);
    });
    // Lines that arrived whole just before the end still go out.
    connect(socket, &QTcpSocket::disconnected, this, [this, index, socket] {
        if (HoldsSocket(index, socket))
            ReadClient(index);
        if (HoldsSocket(index, socket))
            CloseClient(index);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, index, socket](QAbstractSocket::SocketError) {
        if (HoldsSocket(index, socket))
            ReadClient(index);
        if (HoldsSocket(index, socket))
            ReportSocketError(index, socket->errorString());
    });
    if (socket->state() != QAbstractSocket::ConnectedState)
        ReportSocketError(index, socket->errorString());
}

bool ClientServer::HoldsSocket(int index, const QTcpSocket* socket) const
{
    return index > 0 && static_cast<size_t>(index) < m_sockServer.size() && m_sockServer[index] == socket
           && m_intClientState[index] == -1;
}

void ClientServer::ReadClient(int index)
{
    if (index <= 0 || static_cast<size_t>(index) >= m_intClientState.size() || m_intClientState[index] != -1)
        return;
    QTcpSocket* socket = m_sockServer[index];
    for (;;) {
        const QByteArray data = socket->readAll();
        if (data.isEmpty())
            return;
        const QStringList lines = m_strClientLine[index].Take(data);
        for (const QString& line : lines) {
            if (const std::optional<LineDrop> drop = m_hooks.lineIn(line))
                m_clientDrops[index].counts.Add(*drop);
            if (!HoldsSocket(index, socket))
                return;  // the connection went while the line was handled
        }
    }
}

void ClientServer::CloseClient(int index)
{
    if (index <= 0 || static_cast<size_t>(index) >= m_intClientState.size() || m_intClientState[index] != -1)
        return;
    QTcpSocket* socket = std::exchange(m_sockServer[index], nullptr);
    m_intClientState[index] = 0;
    m_strClientLine[index] = ClientLineBuffer{};
    const ClientDrops drops = std::exchange(m_clientDrops[index], ClientDrops{});
    if (drops.counts.total() > 0) {
        std::fprintf(stderr, "sonvale: line client %s closed; lines dropped: %s.\n", qPrintable(drops.peer),
                     qPrintable(drops.counts.Summary()));
        std::fflush(stderr);
    }
    // Our handlers go first, so nothing the closing socket still emits can
    // reach a slot that a later connection reuses.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ClientServer::SendToClient(int index, const QByteArray& bytes)
{
    QTcpSocket* socket = m_sockServer[index];
    if (!socket)
        return;
    socket->write(bytes);
    // Hand the bytes to the system now, so what stays behind in our buffer is
    // what the client has not taken.
    socket->flush();
    if (HoldsSocket(index, socket) && socket->bytesToWrite() > m_backlogLimit)
        CloseClient(index);
}

void ClientServer::SendToAllClients(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    for (size_t i = 1; i < m_intClientState.size(); ++i) {
        if (m_intClientState[i] != 0)
            SendToClient(static_cast<int>(i), bytes);
    }
}

void ClientServer::Deliver(const HeardPacket& packet) { SendToAllClients(packet.line + QLatin1Char('\r')); }

void ClientServer::ReportSocketError(int index, const QString& description)
{
    if (index != 0) {
        CloseClient(index);
        return;
    }
    m_hooks.message(QStringLiteral("Server TCP/IP error: '") + description + QStringLiteral("'."), false);
}
