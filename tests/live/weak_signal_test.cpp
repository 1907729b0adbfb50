// A weak QPSK31 signal between two real programs at their default squelch:
// station A transmits a client's APRS packets into a recording, white noise
// is added to it as the band would, and station B, set up as a new user's
// would be, must hand the packets its decoder copies to its own client.
// (The squelch once shut out signals the decoder copied well.)
#include <gtest/gtest.h>
#include <sndfile.h>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "live/LiveProgram.h"

namespace {

const QByteArray kPackets[] = {
    "N0CALL-1>APX218::G4ABC-7  :Net tonight at 19:30 on 14.070 MHz{42\r",
    "G4ABC-7>APRS:!5130.00N/00010.00W-PHG2360 portable\r",
    "KD9XYZ-9>APDR16:@092345z4903.50N/07201.75W>088/036/A=001234\r",
    "W6ABC>APRS::BLN1     :Club meeting Sunday 10:00\r",
};

// Adds white Gaussian noise over the whole band for `snrDb` (signal power
// over noise power in 3000 Hz), the signal's power taken where it is keyed.
// The recording first starts exactly a second before the key-up (how long
// station A sat idle depends on the machine), so the same noise meets the
// same signal on every run.
bool AddNoise(const QString& wav, double snrDb, unsigned seed)
{
    SF_INFO info{};
    SNDFILE* in = sf_open(wav.toLocal8Bit().constData(), SFM_READ, &info);
    if (!in)
        return false;
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    sf_read_short(in, samples.data(), info.frames);
    sf_close(in);
    const auto keyUp = std::find_if(samples.begin(), samples.end(), [](short s) { return s != 0; });
    if (keyUp == samples.end())
        return false;
    std::vector<short> aligned(static_cast<std::size_t>(info.samplerate), 0);
    aligned.insert(aligned.end(), keyUp, samples.end());
    samples.swap(aligned);
    double power = 0;
    std::size_t keyed = 0;
    for (short s : samples)
        if (s != 0) {
            power += double(s) * s;
            ++keyed;
        }
    power /= double(keyed);
    const double noise = std::sqrt(power / std::pow(10.0, snrDb / 10.0) * 4000.0 / 3000.0);
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, noise);
    for (short& s : samples)
        s = static_cast<short>(std::clamp(std::lround(s + gauss(rng)), -32768L, 32767L));
    SNDFILE* out = sf_open(wav.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!out)
        return false;
    // (Opening for writing sets info.frames to 0.)
    const sf_count_t written = sf_write_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(out);
    return written == static_cast<sf_count_t>(samples.size());
}

}  // namespace

TEST(WeakSignal, QpskPacketsAt12dBBelowTheNoiseReachTheFarClientAtTheDefaultSquelch)
{
    LiveProgram a, b;
    a.writeProfile({QStringLiteral("CALLSIGN=N0CALL"), QStringLiteral("USE_DCD=FALSE"),
                    QStringLiteral("SCAN=FALSE"), QStringLiteral("PSK_MODE=1")});
    a.start({QStringLiteral("--tx-file"), a.path(QStringLiteral("air.wav"))});
    std::unique_ptr<QTcpSocket> sender = a.connectClient();
    ASSERT_NE(sender, nullptr) << a.errorOutput().toStdString();
    QByteArray all;
    for (const QByteArray& p : kPackets)
        all += p;
    const double sentAt = WavSeconds(a.path(QStringLiteral("air.wav")));
    sender->write(all);
    ASSERT_TRUE(sender->waitForBytesWritten(5000));
    ASSERT_TRUE(WaitForTransmissionEnd(a.path(QStringLiteral("air.wav")), sentAt, 1.5, 180000));
    EXPECT_TRUE(a.terminate());
    ASSERT_TRUE(AddNoise(a.path(QStringLiteral("air.wav")), -12.0, 7));

    // Everything at its default but the mode (and no scan, which would
    // wander off while the recording is still silent).
    b.writeProfile({QStringLiteral("PSK_MODE=1"), QStringLiteral("SCAN=FALSE")});
    b.start({QStringLiteral("--rx-file"), a.path(QStringLiteral("air.wav"))});
    std::unique_ptr<QTcpSocket> client = b.connectClient();
    ASSERT_NE(client, nullptr) << b.errorOutput().toStdString();
    const int playMs = static_cast<int>(WavSeconds(a.path(QStringLiteral("air.wav"))) * 1000) + 5000;
    QByteArray received;
    const QByteArray last = kPackets[std::size(kPackets) - 1];
    ReceiveUntil(*client, last, received, playMs);
    int arrived = 0;
    for (const QByteArray& p : kPackets)
        arrived += received.contains(p) ? 1 : 0;
    EXPECT_GE(arrived, 3) << "received:\n" << received.toStdString();
    EXPECT_TRUE(b.terminate());
}
