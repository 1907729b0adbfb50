// Push-to-talk: which lines key the radio, that nothing keys it by accident,
// and that every way out of a transmission releases it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "modem/EngineModem.h"
#include "ptt/SerialPtt.h"

namespace {

// The lines of every port opened, as the radio would see them.
struct Radio {
    std::vector<std::string> opened;   // paths
    int lines = 0;                     // of the port open now
    std::vector<std::string> failing;  // paths that cannot be opened
    int maxLinesSeenClosed = 0;        // lines left up when a port closed
};

class FakeLines final : public SerialLines {
public:
    explicit FakeLines(Radio& radio) : m_radio(radio) { m_radio.lines = 0; }
    ~FakeLines() override { m_radio.maxLinesSeenClosed |= m_radio.lines; }
    bool raise(int lines) override
    {
        m_radio.lines |= lines;
        return true;
    }
    bool lower(int lines) override
    {
        m_radio.lines &= ~lines;
        return true;
    }

private:
    Radio& m_radio;
};

SerialOpener OpenerFor(Radio& radio)
{
    return [&radio](const std::string& path, std::string& error) -> std::unique_ptr<SerialLines> {
        radio.opened.push_back(path);
        for (const std::string& bad : radio.failing) {
            if (bad == path) {
                error = "No such file or directory";
                return nullptr;
            }
        }
        return std::make_unique<FakeLines>(radio);
    };
}

// The machine's first UART, watched from a descriptor of our own: -1 when it
// is not a serial port with modem lines here.
constexpr const char* kUart = "/dev/ttyS0";

int OpenUartProbe()
{
    const int probe = ::open(kUart, O_RDWR | O_NOCTTY | O_NONBLOCK);
    int state = 0;
    if (probe >= 0 && ::ioctl(probe, TIOCMGET, &state) == 0)
        return probe;
    if (probe >= 0)
        ::close(probe);
    return -1;
}

int RaisedLines(int probe)
{
    int state = 0;
    ::ioctl(probe, TIOCMGET, &state);
    return state & (TIOCM_RTS | TIOCM_DTR);
}

}  // namespace

TEST(Ptt, ModeChoosesTheLinesAndChoosingNeverKeys)
{
    struct Case {
        int mode;
        int keyedLines;
    };
    const Case cases[] = {{1, TIOCM_RTS}, {2, TIOCM_DTR}, {3, TIOCM_RTS | TIOCM_DTR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Radio radio;
        SerialPtt ptt({"/nowhere"}, OpenerFor(radio));
        ptt.setPort(2, c.mode);
        EXPECT_EQ(radio.lines, 0) << "opening or choosing the port must not key";
        ptt.key();
        EXPECT_EQ(radio.lines, c.keyedLines);
        EXPECT_TRUE(ptt.keyed());
        ptt.unkey();
        EXPECT_EQ(radio.lines, 0);
    }
}

TEST(Ptt, ModeNoneOrAPortOutOfRangeOpensNothing)
{
    for (auto [port, mode] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{9, 3}}) {
        Radio radio;
        SerialPtt ptt({"/nowhere"}, OpenerFor(radio));
        ptt.setPort(port, mode);
        ptt.key();
        EXPECT_TRUE(radio.opened.empty()) << port << "/" << mode;
        EXPECT_FALSE(ptt.keyed());
    }
}

// Changing the port or mode while keyed releases the old lines and keys
// nothing new.
TEST(Ptt, ChangingThePortWhileKeyedReleasesAndDoesNotKey)
{
    Radio radio;
    SerialPtt ptt({"/nowhere"}, OpenerFor(radio));
    ptt.setPort(1, 3);
    ptt.key();
    ptt.setPort(3, 1);
    EXPECT_EQ(radio.maxLinesSeenClosed, 0) << "the old port was closed while keyed";
    EXPECT_EQ(radio.lines, 0);
    EXPECT_EQ(radio.opened, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS2"}));
    ptt.key();
    ptt.setPort(3, 2);
    EXPECT_EQ(radio.lines, 0) << "a mode change while keyed must release RTS";
    EXPECT_EQ(radio.opened.size(), 2u) << "same port: not reopened";
}

TEST(Ptt, DestructorReleasesTheLines)
{
    Radio radio;
    {
        SerialPtt ptt({"/nowhere"}, OpenerFor(radio));
        ptt.setPort(1, 3);
        ptt.key();
    }
    EXPECT_EQ(radio.maxLinesSeenClosed, 0);
}

TEST(Ptt, APortThatCannotBeOpenedIsReportedOnceAndNeverKeys)
{
    Radio radio;
    radio.failing = {"/dev/ttyS4"};
    std::vector<std::string> reports;
    SerialPtt ptt({"/nowhere"}, OpenerFor(radio), [&](const std::string& line) { reports.push_back(line); });
    ptt.setPort(5, 1);
    ptt.setPort(5, 1);  // every sound-card restart chooses the port again
    ptt.key();
    EXPECT_FALSE(ptt.keyed());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("COM5 (/dev/ttyS4)"), std::string::npos) << reports[0];
    EXPECT_EQ(radio.opened.size(), 2u) << "each choice tries again: a USB adapter may have been plugged in";
}

// The links are looked for in the profile's folder, beside the program and in
// the package's data folder, in that order; the first one found names the port.
TEST(Ptt, ALinkInTheFirstFolderThatHasOneNamesThePort)
{
    QTemporaryDir profile, program;
    const std::string first = profile.path().toStdString();
    const std::string second = program.path().toStdString();
    ASSERT_EQ(::symlink("/dev/ttyUSB0", (first + "/COM3").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/ttyUSB1", (second + "/COM3").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/ttyUSB2", (second + "/COM5").c_str()), 0);
    const std::vector<std::string> folders = {first, second, "/nowhere"};
    EXPECT_EQ(SerialPtt::PortPath(3, folders), first + "/COM3");
    EXPECT_EQ(SerialPtt::PortPath(5, folders), second + "/COM5");
    EXPECT_EQ(SerialPtt::PortPath(4, folders), "/dev/ttyS3");
}

// The real port: a pseudo-terminal has no RTS/DTR, so it is refused with a
// reason rather than pretending to key.
TEST(SerialLinesOnDevices, APseudoTerminalIsRefusedWithAReason)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string error;
    EXPECT_EQ(OpenSerialLines(::ptsname(master), error), nullptr);
    EXPECT_NE(error.find("RTS/DTR"), std::string::npos) << error;
    ::close(master);
}

// On a real UART the kernel raises both lines at open: they must be down
// when the port is handed over, up only while keyed, and down again after.
TEST(SerialLinesOnDevices, AUartIsClearedAtOpenAndAfterClose)
{
    const int probe = OpenUartProbe();
    if (probe < 0)
        GTEST_SKIP() << kUart << " is not a serial port with modem lines on this machine";
    {
        std::string error;
        auto lines = OpenSerialLines(kUart, error);
        ASSERT_NE(lines, nullptr) << error;
        EXPECT_EQ(RaisedLines(probe), 0);
        EXPECT_TRUE(lines->raise(TIOCM_RTS));
        EXPECT_EQ(RaisedLines(probe), TIOCM_RTS);
    }
    EXPECT_EQ(RaisedLines(probe), 0);
    ::close(probe);
}

// A crash while keyed: the fatal-signal handler drops the lines before the
// process dies, even though another descriptor keeps the port open (so the
// kernel's hang-up on last close cannot be what released them).
TEST(SerialLinesOnDevices, ACrashWhileKeyedReleasesTheLines)
{
    const int probe = OpenUartProbe();
    if (probe < 0)
        GTEST_SKIP() << kUart << " is not a serial port with modem lines on this machine";
    // One handler serves all five signals; these two are also left alone by
    // the sanitizers, whose own SIGSEGV handler would end the child otherwise.
    for (int signal : {SIGILL, SIGABRT}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        if (child == 0) {
            std::string error;
            auto lines = OpenSerialLines(kUart, error);
            if (!lines || !lines->raise(TIOCM_RTS | TIOCM_DTR))
                ::_exit(3);
            ::raise(signal);
            ::_exit(4);  // not reached: the signal must still end the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal) << "the handler must let the signal take its course";
        EXPECT_EQ(RaisedLines(probe), 0);
    }
    ::close(probe);
}
