// Takes the connections waiting on a listening QTcpServer, in place of the
// server's own accept. Qt's socket engine keeps the first status it meets for
// good: once a listener has found its queue empty (after its first
// connection, that is), a failed accept reads as "nothing waiting", so when
// the process runs out of file descriptors the listener neither says so nor
// stops trying, and its notifier fires for ever on the connection it cannot
// take: a core spins and new clients time out. Here a failed accept pauses
// accepting for a second and is said once per spell of failures (a spell
// ends with the next connection taken); the connections keep waiting in the
// system's queue meanwhile.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

class ConnectionAcceptor : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 1000;

    struct Hooks {
        // A new connection, connected and without parent: the hook owns it.
        std::function<void(QTcpSocket* socket)> accepted;
        // The first failure of a spell, in the system's words.
        std::function<void(const QString& systemText)> failing;
    };

    // Takes over accepting from a listener that is listening. Destroy the
    // acceptor before the listener closes.
    ConnectionAcceptor(QTcpServer& listener, Hooks hooks, QObject* parent = nullptr);
    ~ConnectionAcceptor() override;

    bool paused() const { return m_paused; }
    // How many times accepting has paused since the start.
    int pauses() const { return m_pauses; }

private:
    void AcceptWaiting();
    void Pause(int error);

    Hooks m_hooks;
    int m_descriptor;
    QSocketNotifier* m_notifier;
    QTimer* m_resume;
    bool m_paused = false;
    bool m_failing = false;  // a failure was said and no connection was taken since
    int m_pauses = 0;
};
