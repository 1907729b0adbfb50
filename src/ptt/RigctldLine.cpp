/*
 * Talks to rigctld over one non-blocking TCP socket, using poll for every wait so that connecting,
 * sending and receiving are each bounded. Commands go through ask(), which sends one line and
 * returns one answer line, and which drops the connection on any failure. The next key(), or a
 * release() that is still owed, then connects again, and connect() sends T 0 before anything else.
 * m_owed carries the need for a release across connections.
 */
#include "ptt/RigctldLine.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    // Clamped at 0 because poll takes a negative time-out as "wait for ever"; with 0 it checks
    // once and returns.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string Seconds(std::chrono::milliseconds timeout)
{
    // to_string gives six decimals, so 2000 ms becomes "2.000000" and is cut to "2.0 s".
    return std::to_string(timeout.count() / 1000.0).substr(0, 3) + " s";
}

}  // namespace

RigctldLine::RigctldLine(HostPort where, std::chrono::milliseconds timeout)
    : m_where(std::move(where)), m_timeout(timeout)
{
}

RigctldLine::~RigctldLine() { disconnect(); }

void RigctldLine::disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Leftover bytes belong to the closed connection; if kept, they would be read as the answer to
    // the next connection's first command.
    m_pending.clear();
}

bool RigctldLine::connect(std::string& why)
{
    const std::string where = m_where.host + ":" + std::to_string(m_where.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup
        = ::getaddrinfo(m_where.host.c_str(), std::to_string(m_where.port).c_str(), &hints, &found);
    if (lookup != 0) {
        why = "cannot look up " + m_where.host + ": " + ::gai_strerror(lookup);
        return false;
    }
    // Stands as the reason if no address even yields a socket; a failed attempt below replaces it
    // with its own error.
    why = "cannot connect to " + where;
    for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                // The socket turns writable when the attempt has ended, whether well or badly, so
                // SO_ERROR has to tell which: 0 means connected. Each address tried gets the full
                // time-out.
                if (::poll(&p, 1, static_cast<int>(m_timeout.count())) == 1) {
                    socklen_t size = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                } else {
                    error = ETIMEDOUT;
                }
            }
        }
        if (error == 0) {
            m_fd = fd;
            break;
        }
        why = "cannot connect to " + where + ": " + std::strerror(error);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_fd < 0)
        return false;
    // Whatever an earlier connection left keyed is released first.
    std::string answer;
    // ask() works on m_fd, so this can only come after the loop has set it. If it fails, ask() has
    // already disconnected.
    if (!ask("T 0", answer, why))
        return false;
    if (answer != "RPRT 0") {
        why = "rigctld answered \"" + answer + "\" to T 0";
        return true;  // reachable; setPtt says what the radio makes of PTT
    }
    m_owed = false;
    return true;
}

bool RigctldLine::ask(const std::string& command, std::string& answer, std::string& why)
{
    // One deadline covers both sending and waiting, so an answer trickling in byte by byte cannot
    // prolong the call.
    const auto deadline = Clock::now() + m_timeout;
    const std::string line = command + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an EPIPE error here; without it SIGPIPE would by default end the
        // program.
        const ssize_t n = ::send(m_fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, MillisecondsLeft(deadline)) == 1)
                continue;
        }
        why = "sending \"" + command + "\" to rigctld failed: "
              + (n < 0 ? std::string(std::strerror(errno)) : std::string("the connection closed"));
        disconnect();
        return false;
    }
    for (;;) {
        // Look in the buffer before waiting, since one recv may bring more than a line: "RPRT
        // 0\n1\n" returns "RPRT 0" and leaves "1\n" for the next call.
        const std::size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            answer = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!answer.empty() && answer.back() == '\r')
                answer.pop_back();
            return true;
        }
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (ready == 0) {
            why = "rigctld did not answer \"" + command + "\" within " + Seconds(m_timeout);
            // An answer arriving after the time-out would be taken for the answer to the next
            // command, so the connection goes with it; commands and answers stay paired.
            disconnect();
            return false;
        }
        char buffer[256];
        const ssize_t n = ready < 0 ? -1 : ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            m_pending.append(buffer, static_cast<std::size_t>(n));
            // Without a limit, a peer that never sends a newline could grow the buffer until the
            // deadline.
            if (m_pending.size() > 4096) {
                why = "rigctld answered \"" + command + "\" with an over-long line";
                disconnect();
                return false;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        why = "waiting for rigctld's answer to \"" + command
              + "\": " + (n < 0 ? std::string(std::strerror(errno)) : std::string("the connection closed"));
        disconnect();
        return false;
    }
}

bool RigctldLine::setPtt(int value, std::string& why)
{
    const std::string command = "T " + std::to_string(value);
    std::string answer;
    if (!ask(command, answer, why))
        return false;
    if (answer == "RPRT 0")
        return true;
    why = "rigctld answered \"" + answer + "\" to " + command
          + (value == 1 ? " (has the rig PTT? rigctld needs -P RIG for PTT over CAT, or -P RTS, DTR or CM108)"
                        : "");
    return false;
}

bool RigctldLine::key(std::string& why)
{
    if (m_fd < 0 && !connect(why))
        return false;
    m_owed = true;
    if (setPtt(1, why))
        return true;
    // Refused outright: the radio was not keyed. Unanswered: it may have been,
    // and the next connection's T 0 (or a release now) sees to it.
    if (m_fd >= 0)
        m_owed = false;
    return false;
}

bool RigctldLine::release(std::string& why)
{
    if (!m_owed)
        return true;  // never keyed, or released already
    // Both are tested because connect() also returns true when the daemon refuses T 0, and m_owed
    // then stays set.
    if (m_fd < 0)
        return connect(why) && !m_owed;  // a new connection releases first thing
    if (setPtt(0, why)) {
        m_owed = false;
        return true;
    }
    m_owed = true;
    return false;
}

bool RigctldLine::stillThere(std::string& why)
{
    if (m_fd < 0) {
        why = "the connection to rigctld is gone";
        return false;
    }
    std::string answer;
    // The value is not looked at: any complete line within the time-out shows that the daemon
    // still answers.
    return ask("t", answer, why);
}
