// The client server: APRS client programs connect over TCP and exchange
// monitor lines ended by carriage returns. Runs on the UI thread's event loop.
//
// Connection slots follow one table, intClientState: entry 0 belongs to the
// listener and is always 0; entry i is -1 while slot i holds a connection and
// 0 while it is free. A new connection takes the lowest free slot; only when
// none is free does the table grow, by one entry. It never shrinks.
//
// Anything that reaches the port can put a packet on the air under the
// operator's licence, and the protocol has no login: so the listener binds to
// 127.0.0.1 unless [SERVER] BIND_ADDRESS names another address. Clients live
// for weeks and some are badly written: each connection keeps its own line
// buffer (see ClientLineBuffer), and a client that stops reading is closed
// once its unsent backlog passes a bound, so it can neither grow memory
// without end nor hold the other clients back. What a client sent that did
// not go on the air is counted, and said on standard error with the counts
// when that client's connection closes.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gateway/ClientLineBuffer.h"
#include "gateway/LineDrops.h"
#include "gateway/PacketSinks.h"

class ConnectionAcceptor;
class QTcpServer;
class QTcpSocket;

class ClientServer : public QObject, public PacketSink {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QString()> iniName;  // profile path, for [SERVER]
        // Each complete client line; gives why it was dropped, or nothing.
        std::function<std::optional<LineDrop>(const QString& line)> lineIn;
        std::function<void(const QString& text, bool isError)> message;  // start error / listener warning
    };

    static constexpr qint64 kDefaultBacklogLimit = 1024 * 1024;

    explicit ClientServer(Hooks hooks, qint64 backlogLimit = kDefaultBacklogLimit, QObject* parent = nullptr);
    ~ClientServer() override;

    // Reads [SERVER] PORT and BIND_ADDRESS and starts listening. A failure is
    // reported through the message hook and leaves the server not listening.
    bool StartServer();
    // Closes the listener and every connection.
    void StopServer();
    // Sends the text, which already ends in its carriage return, unchanged on
    // every connection in use, lowest slot first.
    void SendToAllClients(const QString& text);
    // A heard packet: its line and a carriage return to every client.
    void Deliver(const HeardPacket& packet) override;

    bool blnListening() const { return m_blnListening; }
    int16_t intServerPort() const { return m_intServerPort; }
    QHostAddress bindAddress() const { return m_bindAddress; }
    const std::vector<int16_t>& intClientState() const { return m_intClientState; }
    // The port actually bound (differs from intServerPort when that is 0).
    uint16_t boundPort() const;
    // Characters held of the slot's unfinished line (0 for a free slot).
    qsizetype pendingLineLength(int index) const;
    // Accepting waits out a failure (out of file descriptors, say).
    bool acceptPaused() const;
    int acceptPauses() const;

private:
    bool ReadServerPort();
    void ReadBindAddress();
    void AcceptClient(QTcpSocket* socket);
    void ReadClient(int index);
    void CloseClient(int index);
    void SendToClient(int index, const QByteArray& bytes);
    void ReportSocketError(int index, const QString& description);
    bool HoldsSocket(int index, const QTcpSocket* socket) const;

    Hooks m_hooks;
    qint64 m_backlogLimit;
    QTcpServer* m_listener;                          // sockServer(0)
    std::unique_ptr<ConnectionAcceptor> m_acceptor;  // while listening
    std::vector<QTcpSocket*> m_sockServer{nullptr};  // sockServer(i) for slot i; [0] unused
    std::vector<int16_t> m_intClientState{0};
    std::vector<ClientLineBuffer> m_strClientLine{ClientLineBuffer{}};  // one per slot
    struct ClientDrops {
        QString peer;  // address:port, said at close
        LineDrops counts;
    };
    std::vector<ClientDrops> m_clientDrops{ClientDrops{}};  // one per slot
    QHostAddress m_bindAddress{QHostAddress::LocalHost};
    int16_t m_intServerPort = 0;
    bool m_blnListening = false;
};
