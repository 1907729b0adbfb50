#include "gateway/ConnectionAcceptor.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <utility>

ConnectionAcceptor::ConnectionAcceptor(QTcpServer& listener, Hooks hooks, QObject* parent)
    : QObject(parent),
      m_hooks(std::move(hooks)),
      m_descriptor(static_cast<int>(listener.socketDescriptor())),
      m_notifier(new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this)),
      m_resume(new QTimer(this))
{
    // The server keeps its socket (its port, its close); its own accept stays off.
    listener.pauseAccepting();
    m_resume->setSingleShot(true);
    m_resume->setInterval(kPauseMs);
    connect(m_resume, &QTimer::timeout, this, [this] {
        m_paused = false;
        m_notifier->setEnabled(true);  // fires at once if a connection still waits
    });
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { AcceptWaiting(); });
}

ConnectionAcceptor::~ConnectionAcceptor() = default;

void ConnectionAcceptor::AcceptWaiting()
{
    for (;;) {
        const int fd = ::accept4(m_descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            // Gone before it was taken, or a signal: the next one may be fine.
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;
            if (error != EAGAIN && error != EWOULDBLOCK)
                Pause(error);
            return;
        }
        m_failing = false;
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        m_hooks.accepted(socket);
    }
}

void ConnectionAcceptor::Pause(int error)
{
    // Out of descriptors (or buffers, or memory): every retry would fail
    // alike until something is freed, so wait a second rather than spin.
    m_notifier->setEnabled(false);
    m_paused = true;
    ++m_pauses;
    m_resume->start();
    if (!m_failing) {
        m_failing = true;
        m_hooks.failing(QString::fromLocal8Bit(std::strerror(error)));
    }
}
