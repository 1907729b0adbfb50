// A real digipeater, aprx, on the real program's KISS port. aprx sends each
// heard packet that asks for a WIDEn-N hop straight back with its path marked
// used; with the path cut away that copy is the very packet the channel has
// just carried, and the program must not transmit it a second time.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "live/LiveProgram.h"

namespace {

const QStringList kStation
    = {QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"), QStringLiteral("SCAN=FALSE"),
       QStringLiteral("TX_FREQUENCY=1200"), QStringLiteral("RX_FREQUENCY=1200")};

// A digipeater and nothing else: no internet service, every file in the
// test's folder.
QByteArray AprxConfig(const QString& folder, quint16 kissPort)
{
    return QStringLiteral(
               "mycall G4ABC-1\n"
               "<logging>\n"
               "  pidfile %1/aprx.pid\n"
               "  rflog %1/aprx-rf.log\n"
               "  aprxlog %1/aprx.log\n"
               "</logging>\n"
               "<interface>\n"
               "  tcp-device 127.0.0.1 %2 KISS\n"
               "  callsign $mycall\n"
               "  tx-ok true\n"
               "</interface>\n"
               "<digipeater>\n"
               "  transmitter $mycall\n"
               "  <source>\n"
               "    source $mycall\n"
               "  </source>\n"
               "</digipeater>\n")
        .arg(folder)
        .arg(kissPort)
        .toLatin1();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(AprxDigipeater, DigipeatedCopyOfAHeardPacketIsNotTransmittedAgain)
{
    const QString aprx = QStandardPaths::findExecutable(
        QStringLiteral("aprx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    ASSERT_FALSE(aprx.isEmpty()) << "aprx not found: install aprx (scripts/setup.sh does)";
    QTemporaryDir work;

    // Another station's packet asking for two hops. Line ends first, so aprx
    // is connected by the time the packet itself is heard.
    const QString heardWav = work.filePath(QStringLiteral("heard.wav"));
    ASSERT_TRUE(EncodeTransmission(
        QByteArray(30, '\r') + "G4XYZ-9>APRS,WIDE2-2:!5130.00N/00010.00W>for a digi\r", heardWav));

    LiveProgram gateway;
    gateway.setTncPorts(FreePort(), 0);
    gateway.writeProfile(kStation);
    gateway.start({QStringLiteral("--rx-file"), heardWav, QStringLiteral("--tx-file"),
                   gateway.path(QStringLiteral("air.wav"))});
    ASSERT_TRUE(WaitUntilListening(gateway.tncKissPort(), 10000)) << gateway.errorOutput().toStdString();

    const QString config = work.filePath(QStringLiteral("aprx.conf"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AprxConfig(work.path(), gateway.tncKissPort()));
    }
    QProcess digipeater;
    digipeater.setProcessChannelMode(QProcess::MergedChannels);
    digipeater.start(aprx, {QStringLiteral("-d"), QStringLiteral("-f"), config});
    ASSERT_TRUE(digipeater.waitForStarted());

    // aprx's log of the radio port: "R" for what it heard, "T" for what it
    // sent back to be transmitted.
    const QString rfLog = work.filePath(QStringLiteral("aprx-rf.log"));
    const int playMs = static_cast<int>(WavSeconds(heardWav) * 1000) + 20000;
    const bool digipeated = QTest::qWaitFor(
        [&] { return ReadAll(rfLog).contains(" T G4XYZ-9>APRS,G4ABC-1*,WIDE2-1:"); }, playMs);
    // The copy crosses the socket and is handled; a line taken for the air
    // would key the transmitter at once (no carrier detect here).
    QTest::qWait(2000);
    const QByteArray aprxSaid = digipeater.readAll();
    digipeater.terminate();
    digipeater.waitForFinished();
    ASSERT_TRUE(digipeated) << "aprx log:\n"
                            << ReadAll(rfLog).toStdString() << "aprx said:\n"
                            << aprxSaid.toStdString();

    EXPECT_FALSE(HoldsSignal(gateway.path(QStringLiteral("air.wav"))));
    ASSERT_TRUE(gateway.terminate());
    const QByteArray said = gateway.errorOutput();
    EXPECT_TRUE(
        said.contains("sonvale: the KISS port's client lines dropped: 1 repeating a packet heard on the air "
                      "in the last 60 s.\n"))
        << said.toStdString();
    const QString onAir = DecodeTransmission(gateway.path(QStringLiteral("air.wav")));
    EXPECT_FALSE(onAir.contains(QStringLiteral("for a digi"))) << onAir.toStdString();
}
