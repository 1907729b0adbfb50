/*
 * Keeps one TCP connection to an APRS-IS server and turns its byte stream into lines. Start leads
 * through Connect, Resolved and Connected to Login, each step begun by a signal or timer, so no
 * call waits for the network. Failures end in Lost, which tears the connection down and sets the
 * timer that calls Connect again; Stop tears down without a retry. A write or a line handed on can
 * end the link in the middle of a method, so m_socket is tested again after such calls. Hooks are
 * called without a test and must be set.
 */
#include "igate/AprsIsLink.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <QPromise>
#include <QRandomGenerator>
#include <QThreadPool>
#include <memory>

#include "shell/ProgramIdentity.h"

namespace {

// A dead peer is found within about two minutes of silence on a link that
// is otherwise idle, not the system's default two hours.
void SetKeepAliveTimes(qintptr descriptor)
{
    // The first probe goes out after 60 s of silence, then one every 10 s; after 6 without an
    // answer the connection fails, at 60 + 6 * 10 = 120 s.
    const int idle = 60;
    const int interval = 10;
    const int count = 6;
    const int fd = static_cast<int>(descriptor);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

}  // namespace

AprsIsLink::AprsIsLink(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { Connect(); });
    m_keepAlive.setInterval(kKeepAliveMs);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] { KeepAlive(); });
    m_loginTimer.setSingleShot(true);
    m_loginTimer.setInterval(kLoginDelayMs);
    connect(&m_loginTimer, &QTimer::timeout, this, [this] { Login(); });
    // Runs from the start of the name lookup until the TCP connection stands, so a lookup that
    // hangs is ended by it too.
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this,
            [this] { Lost(QStringLiteral("no connection within %1 s").arg(kConnectTimeoutMs / 1000)); });
    m_rateTimer.setInterval(1000);
    // Besides renewing the allowance it must read by itself: bytes left in the socket's buffer
    // when the allowance ran out need not bring another readyRead.
    connect(&m_rateTimer, &QTimer::timeout, this, [this] {
        m_readThisSecond = 0;
        ReadLines();
    });
}

AprsIsLink::~AprsIsLink() { Stop(); }

void AprsIsLink::Start(const QString& host, quint16 port)
{
    // Ends any earlier link first, so a second Start cannot leave two sockets or a pending retry
    // behind.
    Stop();
    m_host = host;
    m_port = port;
    m_wait = ReconnectWait();
    m_everLinked = false;
    m_hooks.say(QStringLiteral("APRS-IS: connecting to %1").arg(target()));
    Connect();
}

void AprsIsLink::Stop()
{
    m_retry.stop();
    m_keepAlive.stop();
    m_loginTimer.stop();
    m_connectTimer.stop();
    m_rateTimer.stop();
    if (m_lookup) {
        // The lookup in the thread pool cannot be called back. Cutting the signal means its result
        // arrives nowhere, and the promise it holds keeps it valid until it is done.
        m_lookup->disconnect(this);
        m_lookup->deleteLater();
        m_lookup = nullptr;
    }
    if (m_socket) {
        // Disconnected before abort, whose disconnected signal would otherwise reach Lost and
        // start a retry. The object is deleted later because this may run inside one of its own
        // signals.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // A link that is off or between attempts has no connection to close, so a repeated Stop stays
    // silent.
    if (m_state != State::Off && m_state != State::Waiting)
        m_hooks.say(QStringLiteral("APRS-IS: link to %1 closed").arg(target()));
    m_state = State::Off;
    m_verified.reset();
    m_partial.clear();
}

void AprsIsLink::Connect()
{
    m_state = State::Connecting;
    m_verified.reset();
    m_serverName.clear();
    m_connectTimer.start();
    // A fresh lookup each time; QHostInfo::lookupHost would answer from a cache.
    auto promise = std::make_shared<QPromise<QHostInfo>>();
    m_lookup = new QFutureWatcher<QHostInfo>(this);
    connect(m_lookup, &QFutureWatcher<QHostInfo>::finished, this, [this, watcher = m_lookup] {
        // Drops the answer of a lookup that has since been replaced.
        if (watcher != m_lookup)
            return;
        // Cleared before Resolved, which may call Lost, and that would handle the same watcher
        // again. The deferred deletion leaves it alive for result().
        m_lookup = nullptr;
        watcher->deleteLater();
        Resolved(watcher->result());
    });
    // Set after the signal is connected, so a lookup that finishes at once is not missed.
    m_lookup->setFuture(promise->future());
    // fromName blocks, so it runs on a pool thread. The task holds only the shared promise and its
    // own copy of the host name, never this, so the link may be destroyed while the lookup is
    // still going.
    QThreadPool::globalInstance()->start([promise, host = m_host] {
        promise->start();
        promise->addResult(QHostInfo::fromName(host));
        promise->finish();
    });
}

void AprsIsLink::Resolved(const QHostInfo& info)
{
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        Lost(QStringLiteral("cannot find %1: %2").arg(m_host, info.errorString()));
        return;
    }
    // Spread gateways over the addresses a rotating name gives.
    const QList<QHostAddress> addresses = info.addresses();
    // bounded(n) gives 0 to n - 1, a valid index because an empty list was turned away above.
    const QHostAddress address
        = addresses.at(QRandomGenerator::global()->bounded(static_cast<int>(addresses.size())));
    m_socket = new QTcpSocket(this);
    // Without a limit Qt would keep taking bytes into memory however slowly ReadLines goes; with
    // it the buffer fills and TCP's flow control holds the server back.
    m_socket->setReadBufferSize(kMaxBytesPerSecond);
    connect(m_socket, &QTcpSocket::connected, this, [this] { Connected(); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { ReadLines(); });
    // A close by the server raises both this signal and disconnected. Lost cuts both on the first,
    // so one failure is handled once.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { Lost(m_socket->errorString()); });
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { Lost(QStringLiteral("the server closed it")); });
    m_socket->connectToHost(address, m_port);
}

void AprsIsLink::Connected()
{
    m_connectTimer.stop();
    // Lines are short, and this sends each at once instead of holding it to be joined with the
    // next.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    SetKeepAliveTimes(m_socket->socketDescriptor());
    m_connectedAt = m_hooks.now();
    m_loginSent = false;
    m_readThisSecond = 0;
    m_rateSaid = false;
    // A line half received on the last connection must not be joined to the first bytes of this
    // one.
    m_partial.clear();
    m_discarding = false;
    // The server speaks first; one that does not is logged in to anyway.
    m_loginTimer.start();
    m_rateTimer.start();
}

void AprsIsLink::Login()
{
    // The greeting, another first line and the timer all lead here; the flag lets just one login
    // line out per connection.
    if (m_loginSent || !m_socket)
        return;
    m_loginTimer.stop();
    m_loginSent = true;
    // Set before the write. If the write fails, Lost moves the state on to Waiting, and setting it
    // afterwards would overwrite that. LoggedIn means only that the line was sent; the server's
    // verdict comes later in TakeLine.
    m_state = State::LoggedIn;
    m_everLinked = true;
    const QByteArray login = m_hooks.loginLine().toLatin1() + "\r\n";
    if (!Write(login))
        return;
    m_keepAlive.start();
    m_hooks.say(QStringLiteral("APRS-IS: connected to %1 (%2), logged in")
                    .arg(target(), m_socket->peerAddress().toString()));
    m_hooks.loggedIn();
}

// True means the socket has taken the line into its buffer, not that the server has it. Latin-1
// maps each character up to 255 to one byte, as TakeLine does in reverse, so 8-bit text passes
// unchanged.
bool AprsIsLink::Send(const QString& line)
{
    if (m_state != State::LoggedIn || !m_socket)
        return false;
    if (!Write(line.toLatin1() + "\r\n"))
        return false;
    ++m_linesOut;
    return true;
}

bool AprsIsLink::Write(const QByteArray& bytes)
{
    const qint64 written = m_socket->write(bytes);
    if (!m_socket)
        return false;  // the socket's error has ended the link already
    if (written != bytes.size()) {
        Lost(m_socket->errorString());
        return false;
    }
    // A server that stops reading lets the unsent bytes grow; past the bound the link is given up,
    // which also discards them.
    if (m_socket->bytesToWrite() > kMaxUnsentBytes) {
        Lost(QStringLiteral("the server takes nothing of what is sent"));
        return false;
    }
    return true;
}

void AprsIsLink::KeepAlive()
{
    if (m_state != State::LoggedIn || !m_socket)
        return;
    Write(QByteArray("# ") + kProductName + " keepalive\r\n");
}

void AprsIsLink::ReadLines()
{
    while (m_socket && m_socket->bytesAvailable() > 0) {
        if (m_readThisSecond >= kMaxBytesPerSecond) {
            if (!m_rateSaid) {
                m_rateSaid = true;
                m_hooks.say(
                    QStringLiteral("APRS-IS: the server sends more than %1 KB a second; read no faster")
                        .arg(kMaxBytesPerSecond / 1024));
            }
            return;  // the rate timer reads on
        }
        // Never more than the rest of this second's allowance: with 1000 bytes left at most 1000
        // are read, so the count cannot pass the limit.
        const QByteArray chunk
            = m_socket->read(std::min<qint64>(4096, kMaxBytesPerSecond - m_readThisSecond));
        m_readThisSecond += chunk.size();
        qsizetype start = 0;
        // With "a" kept from before and "b\r\nc" read, the first round completes "ab\r" and hands
        // it on; the second finds no newline and keeps "c" for the next chunk.
        while (start < chunk.size()) {
            const qsizetype end = chunk.indexOf('\n', start);
            const QByteArray piece = chunk.mid(start, end < 0 ? -1 : end - start);
            start = end < 0 ? chunk.size() : end + 1;
            if (!m_discarding) {
                m_partial += piece;
                // The newline is never stored, so one byte of the limit is left for it. What
                // follows is skipped up to the next newline, or the tail of the long line would
                // pass for a line of its own.
                if (m_partial.size() > kMaxLineBytes - 1) {
                    ++m_overlong;
                    m_partial.clear();
                    m_discarding = true;
                }
            }
            if (end < 0)
                break;
            if (!m_discarding)
                TakeLine(m_partial);
            m_partial.clear();
            m_discarding = false;
            if (!m_socket)
                return;  // the line ended the link
        }
    }
    // Only the growth since the last message is said: with 5 dropped so far and 3 already said, it
    // names 2.
    if (m_overlong != m_overlongSaid) {
        m_hooks.say(QStringLiteral("APRS-IS: %1 line(s) from the server longer than %2 bytes dropped")
                        .arg(m_overlong - m_overlongSaid)
                        .arg(kMaxLineBytes));
        m_overlongSaid = m_overlong;
    }
}

void AprsIsLink::TakeLine(const QByteArray& raw)
{
    // A copy is needed: raw refers to m_partial, which Lost clears if the login below fails.
    QByteArray line = raw;
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return;
    if (line.startsWith('#')) {
        // "# logresp CALL verified, server NAME" or "unverified"
        const QList<QByteArray> words = line.simplified().split(' ');
        // In "# logresp CALL verified, server NAME" word 3 is "verified," with its comma, hence
        // startsWith; "unverified" does not match. simplified() folds repeated spaces, which would
        // otherwise shift the word positions.
        if (words.size() >= 4 && words.at(1) == "logresp") {
            m_verified = words.at(3).startsWith("verified");
            const qsizetype server = words.indexOf("server");
            m_serverName = server >= 0 && server + 1 < words.size()
                               ? QString::fromLatin1(words.at(server + 1))
                               : QString();
            m_hooks.say(QStringLiteral("APRS-IS: the server%1 says the login is %2")
                            .arg(m_serverName.isEmpty() ? QString() : QLatin1Char(' ') + m_serverName,
                                 *m_verified ? QStringLiteral("verified")
                                             : QStringLiteral("unverified: nothing is gated")));
        }
        if (!m_loginSent)
            Login();  // the greeting
        return;
    }
    // A server that begins with a packet instead of a greeting is logged in to before that packet
    // is handed on.
    if (!m_loginSent)
        Login();
    ++m_linesIn;
    m_hooks.lineIn(QString::fromLatin1(line));
}

void AprsIsLink::Lost(const QString& why)
{
    // The first cause wins; later reports of the same failure find the state already changed and
    // start no second retry.
    if (m_state == State::Off || m_state == State::Waiting)
        return;
    // Read before the state changes below. An attempt that never reached the login counts as held
    // for 0 s, whatever time it took.
    const bool wasLinked = m_state == State::LoggedIn;
    const int64_t held = wasLinked ? m_hooks.now() - m_connectedAt : 0;
    m_keepAlive.stop();
    m_loginTimer.stop();
    m_connectTimer.stop();
    m_rateTimer.stop();
    if (m_lookup) {
        m_lookup->disconnect(this);
        m_lookup->deleteLater();
        m_lookup = nullptr;
    }
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_partial.clear();
    m_lastError = why;
    m_state = State::Waiting;
    m_verified.reset();
    m_waitSeconds = m_wait.AfterLoss(held);
    if (wasLinked)
        m_hooks.say(QStringLiteral("APRS-IS: link to %1 lost after %2 s (%3); connecting again in %4 s")
                        .arg(target())
                        .arg(held)
                        .arg(why)
                        .arg(m_waitSeconds));
    else
        m_hooks.say(QStringLiteral("APRS-IS: cannot connect to %1 (%2); trying again in %3 s")
                        .arg(target(), why)
                        .arg(m_waitSeconds));
    // Started last, when the old socket and lookup are gone, since Connect assigns new ones
    // without looking at the old. A wait of 30 s becomes 30000 ms.
    m_retry.start(m_waitSeconds * 1000);
}
