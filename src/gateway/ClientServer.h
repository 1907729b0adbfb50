// The client server: APRS client programs connect over TCP and exchange
// monitor lines ended by carriage returns. Runs on the UI thread's event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;

class ClientServer : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QString()> iniName;                  // profile path, for [SERVER]
        std::function<void(const QString& line)> lineIn;   // each complete client line (TrimAndSend)
        std::function<void(const QString& text, bool isError)> message;  // start error / listener warning
    };

    explicit ClientServer(Hooks hooks, QObject* parent = nullptr);
    ~ClientServer() override;

    bool StartServer();
    void StopServer();
    void SendToAllClients(const QString& text);

    bool blnListening() const { return m_blnListening; }
    int16_t intServerPort() const { return m_intServerPort; }
    const std::vector<int16_t>& intClientState() const { return m_intClientState; }
    // The port actually bound (differs from intServerPort when it is 0).
    uint16_t boundPort() const;

private:
    friend class ClientServerTest;
    bool ReadServerPort();
    void AcceptClient();
    void ReadClient(int index);
    void CloseClient(int index);
    void SendToClient(int index, const QByteArray& bytes);
    void ReportSocketError(int index, const QString& description);

    Hooks m_hooks;
    QTcpServer* m_listener = nullptr;         // sockServer(0)
    std::vector<QTcpSocket*> m_sockServer;    // sockServer(i), i >= 1; [0] unused
    std::vector<int16_t> m_intClientState{0};
    std::vector<QByteArray> m_strClientLine;  // one line buffer per slot
    std::vector<bool> m_discarding;           // slot is skipping an over-long line
    int16_t m_intServerPort = 0;
    bool m_blnListening = false;
};
