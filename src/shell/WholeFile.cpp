#include "shell/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes size bytes at offset, however many calls the system needs; false
// (errno set) when it takes fewer.
bool WriteAllAt(int fd, const char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool ReadAll(int fd, QByteArray& bytes)
{
    bytes.clear();
    char buffer[8192];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, n);
        offset += n;
    }
}

// Closes the file and tells whether the system took everything written.
bool CloseChecked(int fd)
{
    const int rc = ::close(fd);
    return rc == 0 || errno == EINTR;  // after EINTR the descriptor is closed all the same
}

// A new file beside target with a name of its own, created with the usual
// permissions for a new file (the umask applies); -1 with errno set.
int CreateTemporaryBeside(const QByteArray& target, QByteArray& name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.';
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The temporary file, written and synced, renamed over the target.
QString ReplaceThroughTemporary(int fd, const QByteArray& temporary, const QByteArray& target,
                                const QByteArray& bytes, const struct stat* old)
{
    if (old) {
        // The new file is the old one for everybody who could use it: same
        // permissions, and the same owner where the system lets us keep it.
        ::fchmod(fd, old->st_mode & 07777);
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            [[maybe_unused]] const int kept = ::fchown(fd, old->st_uid, old->st_gid);
        }
    }
    int error = 0;
    if (!WriteAllAt(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0) || ::fsync(fd) != 0)
        error = errno;
    if (!CloseChecked(fd) && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return ErrorText(error);
    }
    return {};
}

// Puts the old contents back after a failed rewrite in place (best effort:
// the old bytes go where they stood, so they need no new room on the disk).
void Restore(int fd, const QByteArray& old)
{
    WriteAllAt(fd, old.constData(), static_cast<std::size_t>(old.size()), 0);
    [[maybe_unused]] int rc = ::ftruncate(fd, old.size());
    ::fsync(fd);
}

QString RewriteInPlace(const QByteArray& target, const QByteArray& bytes)
{
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return ErrorText(errno);
    QByteArray old;
    if (!ReadAll(fd, old)) {
        const int error = errno;
        ::close(fd);
        return ErrorText(error);
    }
    const auto oldSize = static_cast<std::size_t>(old.size());
    const auto newSize = static_cast<std::size_t>(bytes.size());
    int error = 0;
    // Grown first, beyond the old contents: if the disk cannot take the
    // longer file, what the old file held has not been touched.
    if (newSize > oldSize
        && !WriteAllAt(fd, bytes.constData() + oldSize, newSize - oldSize, static_cast<off_t>(oldSize))) {
        error = errno;
        [[maybe_unused]] int rc = ::ftruncate(fd, static_cast<off_t>(oldSize));
        ::close(fd);
        return ErrorText(error);
    }
    if (!WriteAllAt(fd, bytes.constData(), std::min(oldSize, newSize), 0)
        || (newSize < oldSize && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) || ::fsync(fd) != 0) {
        error = errno;
        Restore(fd, old);
    }
    if (!CloseChecked(fd) && error == 0)
        error = errno;
    return error != 0 ? ErrorText(error) : QString();
}

}  // namespace

QString ReplaceWholeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;

    QByteArray temporary;
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd >= 0)
        return ReplaceThroughTemporary(fd, temporary, target, bytes, exists ? &old : nullptr);
    const int error = errno;
    if (exists && (error == EACCES || error == EPERM))
        return RewriteInPlace(target, bytes);
    return ErrorText(error);
}
