// Small tools for driving the gateway over real loopback sockets: a client
// that gathers what it receives, event-driven waits with a deadline, and a
// capture of standard error (where message boxes go under offscreen).
#pragma once

#include <sys/resource.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <vector>

// Runs the event loop until the condition holds or five seconds pass.
inline bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

// A client program connected to the gateway.
class TestClient {
public:
    explicit TestClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    bool connected()
    {
        return WaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    bool receivedAtLeast(qsizetype count)
    {
        return WaitFor([&] { return received.size() >= count; });
    }
    QTcpSocket socket;
    QByteArray received;
};

// A raw loopback connection to port with a tiny receive window, for a client
// that never reads: its descriptor, or -1 when it cannot connect. The caller
// closes it.
int ConnectNonReadingClient(quint16 port);

// Runs the process out of file descriptors while alive: the soft limit is
// lowered to just above the highest descriptor open now and every free one is
// taken, so the next accept fails with EMFILE. Descriptors the caller needs
// during the spell (a client socket, say) must be open before it starts.
// Release() (or the end of the object) frees them and restores the limit.
class DescriptorExhaustion {
public:
    DescriptorExhaustion();
    ~DescriptorExhaustion() { Release(); }
    void Release();
    bool active() const { return !m_fillers.empty(); }

private:
    std::vector<int> m_fillers;
    rlimit m_saved{};
};

// A raw loopback connection to port (made with ::connect, which needs no new
// descriptor): true when the system took it into the listener's queue.
bool ConnectRaw(int fd, quint16 port);

// Writes the given [SERVER] lines into a profile file (CR LF line ends).
inline void WriteServerProfile(const QString& path, const QString& serverLines)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QString text = QStringLiteral("[SERVER]\n") + serverLines;
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        f.write(text.toLatin1());
    }
}

// Redirects file descriptor 2 into a temporary file while alive.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    QString text() const;  // everything written so far

private:
    int m_saved = -1;
    QString m_path;
};
