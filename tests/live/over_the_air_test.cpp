// A packet over the air, end to end, with the real program: station A hears
// a client's packet and message and transmits them into a recording; station
// B plays that recording as its receive audio and hands what it decodes to
// its own client, path trimmed, ended by a carriage return only.
#include <gtest/gtest.h>
#include <QTest>
#include <memory>

#include "live/LiveProgram.h"

namespace {

const QByteArray kPosition = "G4ABC>APRS,WIDE2-2:!5130.00N/00010.00W-test\r";
const QByteArray kMessage = "G4ABC>APRS::G4XYZ    :hi{1\r";
const QByteArray kReceived
    = "G4ABC>APRS:!5130.00N/00010.00W-test\r"
      "G4ABC>APRS::G4XYZ    :hi{1\r";

struct AirCase {
    const char* name;
    QStringList transmitter;  // profile lines beyond the common ones
    QStringList receiver;
};

QStringList Common(const QStringList& extra)
{
    return QStringList{QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"),
                       QStringLiteral("SCAN=FALSE")}
           + extra;
}

}  // namespace

// The three cases run side by side (each pair in its own folders, on its own
// port) so the suite spends the air time once.
TEST(OverTheAir, PacketAndMessageCrossFromOneProgramToAnother)
{
    const AirCase cases[] = {
        {"BPSK31", {}, {}},
        {"BPSK31 with frame check", {QStringLiteral("ADD_CRC=TRUE")}, {QStringLiteral("CHECK_CRC=TRUE")}},
        {"QPSK31", {QStringLiteral("PSK_MODE=1")}, {QStringLiteral("PSK_MODE=1")}},
    };
    constexpr int kCases = static_cast<int>(std::size(cases));
    LiveProgram a[kCases], b[kCases];

    for (int i = 0; i < kCases; ++i) {
        a[i].writeProfile(Common(cases[i].transmitter));
        a[i].start({QStringLiteral("--tx-file"), a[i].path(QStringLiteral("air.wav"))});
    }
    std::unique_ptr<QTcpSocket> senders[kCases];
    for (int i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].name);
        senders[i] = a[i].connectClient();
        ASSERT_NE(senders[i], nullptr) << a[i].errorOutput().toStdString();
    }
    // Both lines in one write: the second joins the transmission the first
    // started, behind no second preamble.
    for (const QByteArray& line : {QByteArray(kPosition) + QByteArray(kMessage)}) {
        double sentAt[kCases];
        for (int i = 0; i < kCases; ++i) {
            sentAt[i] = WavSeconds(a[i].path(QStringLiteral("air.wav")));
            senders[i]->write(line);
            ASSERT_TRUE(senders[i]->waitForBytesWritten(5000));
        }
        for (int i = 0; i < kCases; ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_TRUE(WaitForTransmissionEnd(a[i].path(QStringLiteral("air.wav")), sentAt[i], 1.5, 90000));
        }
    }
    for (int i = 0; i < kCases; ++i)
        EXPECT_TRUE(a[i].terminate());

    for (int i = 0; i < kCases; ++i) {
        b[i].writeProfile(Common(cases[i].receiver));
        b[i].start({QStringLiteral("--rx-file"), a[i].path(QStringLiteral("air.wav"))});
    }
    std::unique_ptr<QTcpSocket> clients[kCases];
    for (int i = 0; i < kCases; ++i) {
        clients[i] = b[i].connectClient();
        ASSERT_NE(clients[i], nullptr) << b[i].errorOutput().toStdString();
    }
    for (int i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].name);
        // The recording plays in real time; allow its length and a margin.
        const int playMs = static_cast<int>(WavSeconds(a[i].path(QStringLiteral("air.wav"))) * 1000) + 5000;
        QByteArray received;
        ReceiveUntil(*clients[i], kReceived, received, playMs);
        EXPECT_EQ(received.toStdString(), kReceived.toStdString()) << b[i].errorOutput().toStdString();
        EXPECT_TRUE(b[i].terminate());
    }
}
