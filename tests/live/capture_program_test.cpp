// Locator capture in the real program: a recording of a station calling CQ
// with its locator, played as the receive audio with automatic capture on,
// reaches a connected client as one locator packet.
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "live/LiveProgram.h"

namespace {

const QString kRecording
    = QStringLiteral(SONVALE_SOURCE_DIR "/tests/capture/recordings/cq-de-g4abc-loc-io91wb.wav");

TEST(CaptureProgram, StationCallingCqWithItsLocatorReachesTheClient)
{
    const double seconds = WavSeconds(kRecording);
    ASSERT_GT(seconds, 5.0) << kRecording.toStdString();

    LiveProgram program;
    program.writeProfile({QStringLiteral("AUTO_CAPTURE=TRUE"), QStringLiteral("RX_FREQUENCY=1000"),
                          QStringLiteral("SCAN=FALSE")});
    QElapsedTimer playing;
    playing.start();
    program.start({QStringLiteral("--rx-file"), kRecording});
    std::unique_ptr<QTcpSocket> client = program.connectClient();
    ASSERT_NE(client, nullptr) << program.errorOutput().toStdString();

    QByteArray received;
    EXPECT_TRUE(
        ReceiveUntil(*client, "G4ABC>APZPSK:[IO91WB]\r", received, static_cast<int>(seconds * 1000) + 20000))
        << received.toStdString() << program.errorOutput().toStdString();
    // The rest of the recording adds nothing: one packet, one carriage return.
    const qint64 restMs = static_cast<qint64>(seconds * 1000) + 2000 - playing.elapsed();
    ReceiveUntil(*client, "(nothing more)", received, static_cast<int>(std::max<qint64>(restMs, 500)));
    EXPECT_EQ(received, QByteArray("G4ABC>APZPSK:[IO91WB]\r"));
    EXPECT_TRUE(program.terminate());
}

}  // namespace
