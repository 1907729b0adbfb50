// A real KISS client, Dire Wolf's kissutil, on the real program's KISS port:
// its packet goes on the air with the path trimmed, and a packet heard on the
// air reaches it. Both directions run side by side to spend the air time once.
#include <gtest/gtest.h>
#include <QDir>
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

}  // namespace

TEST(KissClient, KissutilsPacketGoesOnTheAirAndAHeardPacketReachesIt)
{
    const QString kissutil = QStandardPaths::findExecutable(QStringLiteral("kissutil"));
    ASSERT_FALSE(kissutil.isEmpty()) << "kissutil not found: install direwolf (scripts/setup.sh does)";
    QTemporaryDir work;

    // The heard packet, as another station of this kind sends it: line ends
    // first, so the moment the receiver opens is no part of the packet.
    const QString heardWav = work.filePath(QStringLiteral("heard.wav"));
    ASSERT_TRUE(EncodeTransmission(QByteArray(10, '\r') + "G4XYZ-9>APRS:!5130.00N/00010.00W>heard on air\r",
                                   heardWav));

    LiveProgram sender, listener;
    sender.setTncPorts(FreePort(), 0);
    sender.writeProfile(kStation);
    sender.start({QStringLiteral("--tx-file"), sender.path(QStringLiteral("air.wav"))});
    listener.setTncPorts(FreePort(), 0);
    listener.writeProfile(kStation);
    listener.start({QStringLiteral("--rx-file"), heardWav});

    // kissutil sends what appears in its directory, and prints what it hears.
    const QString queue = work.filePath(QStringLiteral("queue"));
    ASSERT_TRUE(QDir().mkpath(queue));
    QProcess sending, hearing;
    sending.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(WaitUntilListening(sender.tncKissPort(), 10000)) << sender.errorOutput().toStdString();
    ASSERT_TRUE(WaitUntilListening(listener.tncKissPort(), 10000)) << listener.errorOutput().toStdString();
    hearing.start(kissutil, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                             QString::number(listener.tncKissPort())});
    sending.start(kissutil, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                             QString::number(sender.tncKissPort()), QStringLiteral("-f"), queue});
    ASSERT_TRUE(hearing.waitForStarted() && sending.waitForStarted());

    // Written beside the queue and moved in whole, so kissutil never reads
    // half a file. kissutil looks at its directory before its connection is
    // up and then reports that it could not write: such a try is repeated.
    const double sentAt = WavSeconds(sender.path(QStringLiteral("air.wav")));
    QByteArray sendingSaid;
    bool sent = false;
    for (int attempt = 0; attempt < 20 && !sent; ++attempt) {
        QFile packet(work.filePath(QStringLiteral("packet.txt")));
        ASSERT_TRUE(packet.open(QIODevice::WriteOnly));
        packet.write("G4ABC-7>APRS,WIDE1-1,WIDE2-1:!5130.00N/00010.00W-sent by kissutil\n");
        packet.close();
        ASSERT_TRUE(QFile::rename(packet.fileName(), queue + QStringLiteral("/packet.txt")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !QFile::exists(queue + QStringLiteral("/packet.txt")); }, 10000))
            << "kissutil did not take the file";
        QTest::qWait(300);
        const QByteArray said = sending.readAll();
        sendingSaid += said;
        sent = !said.contains("ERROR");
    }
    ASSERT_TRUE(sent) << sendingSaid.toStdString();

    // Heard: kissutil prints the frame the program hands it.
    QByteArray heard;
    const int playMs = static_cast<int>(WavSeconds(heardWav) * 1000) + 10000;
    const bool arrived = QTest::qWaitFor(
        [&] {
            heard += hearing.readAllStandardOutput();
            return heard.contains("G4XYZ-9>APRS:!5130.00N/00010.00W>heard on air");
        },
        playMs);
    EXPECT_TRUE(arrived && heard.contains("[0] G4XYZ-9>APRS:!5130.00N/00010.00W>heard on air"))
        << heard.toStdString();

    // Sent: the recording holds the packet with its path cut away.
    EXPECT_TRUE(WaitForTransmissionEnd(sender.path(QStringLiteral("air.wav")), sentAt, 1.5, 90000));
    sending.kill();
    hearing.kill();
    sending.waitForFinished();
    hearing.waitForFinished();
    EXPECT_TRUE(sender.terminate());
    EXPECT_TRUE(listener.terminate());
    const QString onAir = DecodeTransmission(sender.path(QStringLiteral("air.wav")));
    EXPECT_TRUE(onAir.contains(QStringLiteral("\nG4ABC-7>APRS:!5130.00N/00010.00W-sent by kissutil\n")))
        << onAir.toStdString();
    EXPECT_FALSE(onAir.contains(QStringLiteral("WIDE"))) << onAir.toStdString();
}
