// A network TNC port beside the monitor-line port: KISS over TCP or the
// AGWPE protocol, for APRS clients that talk to a TNC rather than to an
// internet server. Runs on the UI thread's event loop.
//
// What a client sends becomes a monitor line and enters through the same
// hook as a line from a line client, so every rule for the air applies
// alike; every line the line clients get is offered to this port's clients
// too. Safety as for line clients: each connection has its own buffers,
// input is bounded by the protocol's framing, and a client that does not read
// what it is sent is closed once the backlog passes a bound.
//
// The port is an extra, never the reason the program cannot work: a port
// that cannot be opened (another TNC program holds it, say) is written once
// to standard error, and everything else goes on.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gateway/LineDrops.h"
#include "gateway/PacketSinks.h"
#include "gateway/TncDrops.h"

class ConnectionAcceptor;
class QTcpServer;
class QTcpSocket;
class TncConnection;

class TncServer : public QObject, public PacketSink {
    Q_OBJECT
public:
    enum class Protocol { Kiss, Agw };

    struct Hooks {
        // The client line entry; gives why a line was dropped, or nothing.
        std::function<std::optional<LineDrop>(const QString& line)> lineIn;
        std::function<int()> framesWaiting;  // frames in the transmit queue
    };

    static constexpr qint64 kDefaultBacklogLimit = 1024 * 1024;

    TncServer(Protocol protocol, Hooks hooks, qint64 backlogLimit = kDefaultBacklogLimit,
              QObject* parent = nullptr);
    ~TncServer() override;

    // Listens on the address and port; port 0 leaves the port off.
    bool Start(const QHostAddress& address, quint16 port);
    // Closes the listener and every connection, and writes what was dropped
    // (frames, and lines the client line entry refused) to standard error.
    void Stop();
    // Offers a line the line clients got (with or without its carriage
    // return) to every client of this port that takes heard frames. A line
    // whose addresses cannot be AX.25 goes to none of them.
    void SendToAll(const QString& line);
    void Deliver(const HeardPacket& packet) override { SendToAll(packet.line); }

    QString name() const;  // "KISS" or "AGWPE"
    bool listening() const;
    quint16 boundPort() const;
    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    const TncDrops& drops() const { return m_drops; }
    // The port's client lines that did not go on the air.
    const LineDrops& lineDrops() const { return m_lineDrops; }
    // Accepting waits out a failure (out of file descriptors, say).
    bool acceptPaused() const;
    int acceptPauses() const;

private:
    void Accept(QTcpSocket* socket);
    void Read(TncConnection* connection);
    void Send(TncConnection* connection, const QByteArray& bytes);
    void Close(TncConnection* connection);

    Protocol m_protocol;
    Hooks m_hooks;
    qint64 m_backlogLimit;
    QTcpServer* m_listener;
    std::unique_ptr<ConnectionAcceptor> m_acceptor;  // while started
    std::vector<TncConnection*> m_connections;       // children of this server
    TncDrops m_drops;
    LineDrops m_lineDrops;
    bool m_started = false;
};
