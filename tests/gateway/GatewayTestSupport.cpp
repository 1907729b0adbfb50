#include "GatewayTestSupport.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <cstdio>

StderrCapture::StderrCapture()
{
    m_path = QDir::tempPath() + QStringLiteral("/sonvale-stderr-%1.txt").arg(::getpid());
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
