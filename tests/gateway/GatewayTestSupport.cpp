/*
 * Puts the test process into states that are awkward to arrange: standard error going to a file, a
 * connection nobody reads, and no free file descriptor. The capture and the exhaustion change
 * state of the whole process and put back what they saved when they end. The two connection
 * helpers use plain sockets and run no event loop.
 */
#include "GatewayTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <algorithm>
#include <cstdio>

StderrCapture::StderrCapture()
{
    m_path = QDir::tempPath() + QStringLiteral("/sonvale-stderr-%1.txt").arg(::getpid());
    // Text still buffered belongs to the old target, so it leaves before descriptor 2 changes.
    std::fflush(stderr);
    m_saved = ::dup(2);
    const int fd = ::open(m_path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    QFile::remove(m_path);
}

QString StderrCapture::text() const
{
    std::fflush(stderr);
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

int ConnectNonReadingClient(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // Set before the connect, since TCP settles the window scale during the handshake.
    const int small = 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

DescriptorExhaustion::DescriptorExhaustion()
{
    const int seed = ::open("/dev/null", O_RDONLY);  // what the fillers copy
    if (seed < 0 || ::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
        return;
    int highest = 0;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        highest = std::max(highest, name.toInt());
    rlimit low = m_saved;
    // The soft limit is one more than the highest number allowed: with 12 as the highest it
    // becomes 13, and only free numbers up to 12 remain to fill.
    low.rlim_cur = static_cast<rlim_t>(highest) + 1;
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) {
        ::close(seed);
        return;
    }
    m_fillers.push_back(seed);
    // dup takes the lowest free number and gives -1 once none is left under the limit.
    for (int fd = ::dup(seed); fd >= 0; fd = ::dup(seed))
        m_fillers.push_back(fd);
}

void DescriptorExhaustion::Release()
{
    if (m_fillers.empty())
        return;
    for (const int fd : m_fillers)
        ::close(fd);
    m_fillers.clear();
    ::setrlimit(RLIMIT_NOFILE, &m_saved);
}

bool ConnectRaw(int fd, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}
