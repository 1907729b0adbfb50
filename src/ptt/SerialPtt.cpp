/*
 * Drives a serial port's RTS and DTR lines as PTT and takes care that they drop again. SerialPtt
 * chooses the port and mode and reaches the lines only through the SerialLines object its opener
 * returns, here TtyLines. While a TtyLines exists, its descriptor is also published in g_keyedFd,
 * so that the fatal signal handler can clear the lines without touching any object. A port must be
 * chosen with setPort() before key() has any effect.
 */
#include "ptt/SerialPtt.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The descriptor whose lines a fatal signal must clear (-1: none). One PTT
// port is open at a time.
std::atomic<int> g_keyedFd{-1};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// g_previous[i] holds the earlier action of kFatalSignals[i]; the handler relies on the two arrays
// sharing their index.
struct sigaction g_previous[std::size(kFatalSignals)];

void OnFatalSignal(int signal)
{
    // Only async-signal-safe calls: ioctl, sigaction, raise.
    const int fd = g_keyedFd.load();
    if (fd >= 0) {
        int both = TIOCM_RTS | TIOCM_DTR;
        ::ioctl(fd, TIOCMBIC, &both);
    }
    // The earlier action is put back before raising the signal again, or this handler would be
    // entered over and over. SA_NODEFER leaves the signal unblocked, so it is delivered from
    // inside the handler.
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == signal)
            ::sigaction(signal, &g_previous[i], nullptr);
    }
    ::raise(signal);
}

void InstallFatalSignalHandlerOnce()
{
    static const bool installed = [] {
        // Its own stack, so a stack overflow still unkeys.
        stack_t stack{};
        stack.ss_size = 64 * 1024;
        stack.ss_sp = std::malloc(stack.ss_size);
        // If malloc fails, no alternate stack is set and the handler runs on the ordinary one.
        if (stack.ss_sp)
            ::sigaltstack(&stack, nullptr);
        struct sigaction action = {};
        action.sa_handler = OnFatalSignal;
        action.sa_flags = SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
            ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
        return true;
    }();
    (void)installed;
}

class TtyLines final : public SerialLines {
public:
    explicit TtyLines(int fd) : m_fd(fd) { g_keyedFd.store(fd); }
    ~TtyLines() override
    {
        // The order matters: the lines drop while the descriptor is still open, and g_keyedFd lets
        // go of it before close, since the kernel may give the same number to another file. The
        // exchange leaves the global alone if it already names another port.
        lower(TIOCM_RTS | TIOCM_DTR);
        int mine = m_fd;
        g_keyedFd.compare_exchange_strong(mine, -1);
        ::close(m_fd);
    }
    bool raise(int lines) override { return ::ioctl(m_fd, TIOCMBIS, &lines) == 0; }
    bool lower(int lines) override { return ::ioctl(m_fd, TIOCMBIC, &lines) == 0; }

private:
    int m_fd;
};

}  // namespace

std::unique_ptr<SerialLines> OpenSerialLines(const std::string& path, std::string& error)
{
    // O_CLOEXEC keeps programs started from this one from inheriting the descriptor; an inherited
    // copy would hold the port open and delay the drop at last close.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    // First thing: the kernel has just raised both lines.
    int both = TIOCM_RTS | TIOCM_DTR;
    if (::ioctl(fd, TIOCMBIC, &both) != 0) {
        error = std::string("cannot set its RTS/DTR lines: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // Let the kernel drop the lines when the port is closed for any reason,
    // even a kill the program cannot catch.
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0 && !(tio.c_cflag & HUPCL)) {
        tio.c_cflag |= HUPCL;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    InstallFatalSignalHandlerOnce();
    return std::make_unique<TtyLines>(fd);
}

SerialPtt::SerialPtt(std::vector<std::string> folders, SerialOpener opener,
                     std::function<void(const std::string&)> report)
    : m_folders(std::move(folders)), m_opener(std::move(opener)), m_report(std::move(report))
{
    if (!m_report)
        m_report = [](const std::string& line) { std::fprintf(stderr, "sonvale: %s\n", line.c_str()); };
}

SerialPtt::~SerialPtt()
{
    unkey();
    m_port.reset();
}

std::string SerialPtt::PortPath(int port, const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        const std::string link = folder + "/COM" + std::to_string(port);
        struct stat st {};
        // lstat looks at the link itself, so a COMn link whose target is missing is still chosen,
        // and opening it then fails under that name. Without a link COM1 becomes /dev/ttyS0.
        if (::lstat(link.c_str(), &st) == 0)
            return link;
    }
    return "/dev/ttyS" + std::to_string(port - 1);
}

// The mode is a bit mask: 1 gives RTS, 2 gives DTR and 3 gives both.
int SerialPtt::lines() const { return (m_mode & 1 ? TIOCM_RTS : 0) | (m_mode & 2 ? TIOCM_DTR : 0); }

void SerialPtt::setPort(int port, int mode)
{
    unkey();
    const bool usable = port >= 1 && port <= 8 && mode >= 1 && mode <= 3;
    if (!usable) {
        m_port.reset();
        m_portNumber = 0;
        m_mode = 0;
        return;
    }
    // A change of mode alone keeps the port open, because reopening would make the kernel raise
    // both lines. A port that failed to open is tried again even under the same number.
    if (port != m_portNumber || !m_port) {
        m_port.reset();
        m_portNumber = port;
        const std::string path = PortPath(port, m_folders);
        std::string error;
        m_port = m_opener(path, error);
        if (!m_port) {
            const std::string problem = "PTT port COM" + std::to_string(port) + " (" + path + "): " + error
                                        + "; transmitting without keying";
            // Repeated attempts with the same outcome are reported once; a successful open clears
            // the memory, so a later failure is reported again.
            if (problem != m_lastProblem)
                m_report(problem);
            m_lastProblem = problem;
        } else {
            m_lastProblem.clear();
        }
    }
    m_mode = mode;
}

void SerialPtt::key()
{
    // Without an open port or a chosen line nothing happens, and m_keyed becomes true only if
    // raising the lines succeeded.
    if (m_port && lines() && m_port->raise(lines()))
        m_keyed = true;
}

void SerialPtt::unkey()
{
    // Both lines are lowered whatever the mode, so releasing does not depend on which of them was
    // raised.
    if (m_port)
        m_port->lower(TIOCM_RTS | TIOCM_DTR);
    m_keyed = false;
}
