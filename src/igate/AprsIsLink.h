// The connection to an APRS-IS server, on the UI thread's event loop with
// Qt's asynchronous socket (the name is looked up on a pool thread, afresh
// at each connect, so a DNS rotation spreads gateways over servers and the
// window never waits for it). It logs in, keeps the link with a comment
// every 30 s, and after a loss connects again with a growing wait.
//
// What the server sends is read in bounded lines at a bounded rate: a line
// longer than APRS-IS allows is dropped up to its end, and past
// kMaxBytesPerSecond the link reads no faster (the server's own buffer then
// fills and it drops us), so a flood or garbage costs bounded memory and
// time. Nothing is buffered while the link is down: a position held back
// and sent late makes a station jump on the map.
#pragma once

#include <QFutureWatcher>
#include <QHostInfo>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include "igate/ReconnectWait.h"

class AprsIsLink : public QObject {
    Q_OBJECT
public:
    enum class State { Off, Connecting, LoggedIn, Waiting };

    static constexpr qsizetype kMaxLineBytes = 512;  // CR LF included, as the network allows
    static constexpr qint64 kMaxBytesPerSecond = 64 * 1024;
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;  // a server not taking this much is gone
    static constexpr int kKeepAliveMs = 30 * 1000;
    static constexpr int kLoginDelayMs = 3000;  // login without a greeting after this
    static constexpr int kConnectTimeoutMs = 30 * 1000;

    struct Hooks {
        std::function<int64_t()> now;                // seconds, for how long a link held
        std::function<QString()> loginLine;          // formed at each connect
        std::function<void(const QString&)> lineIn;  // a line from the server that is no comment
        std::function<void()> loggedIn;
        std::function<void(const QString&)> say;  // a change of state, for standard error
    };

    explicit AprsIsLink(Hooks hooks, QObject* parent = nullptr);
    ~AprsIsLink() override;

    void Start(const QString& host, quint16 port);
    void Stop();
    // Sends one line (CR LF added) when logged in; false otherwise: nothing waits for a link.
    bool Send(const QString& line);

    State state() const { return m_state; }
    // The server's logresp: nullopt until one comes (some servers send none).
    std::optional<bool> verified() const { return m_verified; }
    QString serverName() const { return m_serverName; }
    QString lastError() const { return m_lastError; }
    QString target() const { return QStringLiteral("%1:%2").arg(m_host).arg(m_port); }
    uint64_t linesIn() const { return m_linesIn; }
    uint64_t linesOut() const { return m_linesOut; }
    uint64_t overlongDropped() const { return m_overlong; }
    int32_t nextWaitSeconds() const { return m_waitSeconds; }

private:
    void Connect();
    void Resolved(const QHostInfo& info);
    void Connected();
    void Login();
    void ReadLines();
    void TakeLine(const QByteArray& line);
    // False when the link ended over it (said, and the reconnect started).
    bool Write(const QByteArray& bytes);
    void Lost(const QString& why);
    void KeepAlive();

    Hooks m_hooks;
    QString m_host;
    quint16 m_port = 0;
    State m_state = State::Off;
    QTcpSocket* m_socket = nullptr;
    QFutureWatcher<QHostInfo>* m_lookup = nullptr;
    QTimer m_retry;
    QTimer m_keepAlive;
    QTimer m_loginTimer;
    QTimer m_connectTimer;
    QTimer m_rateTimer;
    ReconnectWait m_wait;
    int32_t m_waitSeconds = 0;
    int64_t m_connectedAt = 0;
    bool m_loginSent = false;
    bool m_everLinked = false;
    std::optional<bool> m_verified;
    QString m_serverName;
    QString m_lastError;
    QByteArray m_partial;
    bool m_discarding = false;  // inside an over-long line, up to its end
    qint64 m_readThisSecond = 0;
    bool m_rateSaid = false;
    uint64_t m_linesIn = 0;
    uint64_t m_linesOut = 0;
    uint64_t m_overlong = 0;
    uint64_t m_overlongSaid = 0;
};
