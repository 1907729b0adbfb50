// The real program keying a real rigctld (the dummy rig with PTT): keyed
// around a client's packet and released after it, as a second client of the
// daemon reads it; and the daemon killed in the middle of a transmission and
// started again: the line on the air ends (said as dropped), the waiting line
// stays, the new connection begins with T 0, the next line keys again, and
// closing the program releases the radio.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QTest>

#include "live/LiveProgram.h"
#include "support/Rigctld.h"

namespace {

QByteArray PttSection(const QString& where)
{
    return "\r\n[PTT]\r\nMETHOD=RIGCTLD\r\nRIGCTLD=" + where.toLatin1() + "\r\n";
}

const QStringList kSetup{QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"),
                         QStringLiteral("SCAN=FALSE"), QStringLiteral("PTT_COM=1"),
                         QStringLiteral("PTT_MODE=3")};

}  // namespace

TEST(RigctldInTheProgram, KeysAroundAPacketAndReleasesAfterIt)
{
    if (!RigctldInstalled())
        GTEST_SKIP() << "rigctld is not installed";
    Rigctld daemon;
    LiveProgram program;
    // PTT_COM=1 points at a port that is not there: opening it would be said.
    ASSERT_EQ(::symlink("/nonexistent/ttyS9", program.path(QStringLiteral("COM1")).toLocal8Bit().constData()),
              0);
    program.writeProfile(kSetup, PttSection(daemon.where()));
    const QString air = program.path(QStringLiteral("air.wav"));
    program.start({QStringLiteral("--tx-file"), air});
    auto client = program.connectClient();
    ASSERT_NE(client, nullptr) << program.errorOutput().toStdString();
    EXPECT_EQ(daemon.readPtt(), QStringLiteral("0"));

    client->write("G4ABC>APRS:>hi\r");
    ASSERT_TRUE(client->waitForBytesWritten(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.readPtt() == QStringLiteral("1"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.readPtt() == QStringLiteral("0"); }, 30000))
        << "released at the end";
    EXPECT_TRUE(HoldsSignal(air));
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.pttCommands() == QStringLiteral("010"); }, 5000))
        << "released on connecting, keyed once, released once: " << daemon.pttCommands().toStdString();
    EXPECT_TRUE(program.terminate());
    const QByteArray said = program.errorOutput();
    EXPECT_FALSE(said.contains("PTT port COM1")) << "the serial port is not opened: " << said.toStdString();
}

TEST(RigctldInTheProgram, ADaemonKilledMidTransmissionEndsTheLineAndKeepsTheNext)
{
    if (!RigctldInstalled())
        GTEST_SKIP() << "rigctld is not installed";
    auto daemon = std::make_unique<Rigctld>();
    const quint16 port = daemon->port();
    LiveProgram program;
    // Two lines of about 25 s each do not fit one 60-second transmission:
    // the second waits in the queue while the first is on the air.
    program.writeProfile(kSetup, PttSection(daemon->where()) + "\r\n[LIMITS]\r\nTX_MAX_SECONDS=60\r\n");
    program.start({QStringLiteral("--tx-file"), program.path(QStringLiteral("air.wav"))});
    auto client = program.connectClient();
    ASSERT_NE(client, nullptr) << program.errorOutput().toStdString();
    const QByteArray text(70, 'q');  // 11 bits of airtime each
    client->write("G4ABC>APRS:>first " + text + "\rG4ABC>APRS:>second " + text + "\r");
    ASSERT_TRUE(client->waitForBytesWritten(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return daemon->readPtt() == QStringLiteral("1"); }, 5000));
    QTest::qWait(5000);  // past the preamble, into the first line
    daemon->kill();

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return program.errorOutput().contains("PTT lost while transmitting: dropped 0 queued line(s)");
        },
        5000))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(program.errorOutput().contains("the rest of the line on the air, G4ABC>APRS:>first"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.errorOutput().contains("keying failed"); }, 5000));

    daemon = std::make_unique<Rigctld>(port);
    ASSERT_TRUE(daemon->running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon->readPtt() == QStringLiteral("1"); }, 5000))
        << "the waiting line keys the radio again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon->pttCommands() == QStringLiteral("01"); }, 5000))
        << "the new connection releases first: " << daemon->pttCommands().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.errorOutput().contains("keyed again after"); }, 5000));
    EXPECT_EQ(program.errorOutput().count("keying failed"), 1) << program.errorOutput().toStdString();

    // Closed in the middle of the second line: released on the way out.
    EXPECT_TRUE(program.terminate());
    EXPECT_EQ(daemon->readPtt(), QStringLiteral("0"));
}
