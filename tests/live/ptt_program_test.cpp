// PTT in the real program on a real UART (a link named COM1 beside the
// program points at it): not keyed by starting, keyed while a packet goes
// out, released when the transmission has ended and when the program is
// closed in the middle of one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QTest>

#include "live/LiveProgram.h"

namespace {

const char* const kUart = "/dev/ttyS0";

int Lines(int fd)
{
    int state = 0;
    ::ioctl(fd, TIOCMGET, &state);
    return state & (TIOCM_RTS | TIOCM_DTR);
}

}  // namespace

TEST(PttInTheProgram, KeysOnlyWhileTransmittingAndReleasesOnClose)
{
    // Our own descriptor keeps the port open throughout, so only the
    // program can have released the lines (not the kernel's hang-up).
    const int probe = ::open(kUart, O_RDWR | O_NOCTTY | O_NONBLOCK);
    int state = 0;
    if (probe < 0 || ::ioctl(probe, TIOCMGET, &state) != 0) {
        if (probe >= 0)
            ::close(probe);
        GTEST_SKIP() << kUart << " is not a serial port with modem lines on this machine";
    }
    int both = TIOCM_RTS | TIOCM_DTR;
    ::ioctl(probe, TIOCMBIS, &both);  // as the kernel leaves them after an open

    LiveProgram program;
    ASSERT_EQ(::symlink(kUart, program.path(QStringLiteral("COM1")).toLocal8Bit().constData()), 0);
    program.writeProfile({QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"),
                          QStringLiteral("SCAN=FALSE"), QStringLiteral("PTT_COM=1"),
                          QStringLiteral("PTT_MODE=3")});
    const QString air = program.path(QStringLiteral("air.wav"));
    program.start({QStringLiteral("--tx-file"), air});
    auto client = program.connectClient();
    ASSERT_NE(client, nullptr) << program.errorOutput().toStdString();
    EXPECT_EQ(Lines(probe), 0) << "starting the program must clear the lines, not key";

    client->write("G4ABC>APRS:>hi\r");
    ASSERT_TRUE(client->waitForBytesWritten(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lines(probe) == (TIOCM_RTS | TIOCM_DTR); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lines(probe) == 0; }, 30000)) << "released at the end";
    EXPECT_TRUE(WaitForTransmissionEnd(air, 0, 0.5, 5000)) << "the packet went out while keyed";

    client->write("G4ABC>APRS:>a second packet that is cut short by closing the program\r");
    ASSERT_TRUE(client->waitForBytesWritten(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Lines(probe) != 0; }, 5000));
    EXPECT_TRUE(program.terminate());
    EXPECT_EQ(Lines(probe), 0) << "closing the program mid-transmission must unkey";
    ::close(probe);
}
