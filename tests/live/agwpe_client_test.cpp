// A real AGWPE client, Xastir with a "Networked AGWPE" interface, on the real
// program's AGWPE port, under a private Xvfb display: its position report goes
// on the air with the path trimmed, and a packet heard on the air reaches it
// (Xastir's TNC log records what its interfaces hear).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "live/LiveProgram.h"

namespace {

// An X server of our own; the display number it picked is read back from it.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray said;
        (void)QTest::qWaitFor(
            [&] {
                said += m_server.readAllStandardOutput();
                return said.contains('\n') || m_server.state() == QProcess::NotRunning;
            },
            20000);
        if (said.contains('\n'))
            m_name = QStringLiteral(":") + QString::fromLatin1(said.trimmed());
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString name() const { return m_name; }  // ":N", empty when it did not start

private:
    QProcess m_server;
    QString m_name;
};

// The recording with seconds of silence in front, so the packet plays only
// once the client has had time to start and connect.
bool DelayRecording(const QString& wav, double seconds)
{
    SF_INFO info{};
    SNDFILE* in = sf_open(wav.toLocal8Bit().constData(), SFM_READ, &info);
    if (!in)
        return false;
    std::vector<short> samples(
        static_cast<size_t>(seconds * info.samplerate) * static_cast<size_t>(info.channels), 0);
    const size_t lead = samples.size();
    samples.resize(lead + static_cast<size_t>(info.frames * info.channels));
    sf_read_short(in, samples.data() + lead, info.frames * info.channels);
    sf_close(in);
    SNDFILE* out = sf_open(wav.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!out)
        return false;
    sf_write_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(out);
    return true;
}

// Xastir's configuration: this station, one AGWPE interface that transmits,
// up at start, and a log of what the interfaces hear.
void WriteXastirConfig(const QString& folder, quint16 agwPort)
{
    QDir().mkpath(folder + QStringLiteral("/config"));
    QFile config(folder + QStringLiteral("/config/xastir.cnf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("STATION_CALLSIGN:G4ABC-7\n"
                 "STATION_LAT:5130.000N\n"
                 "STATION_LONG:00010.000W\n"
                 "STATION_GROUP:/\n"
                 "STATION_SYMBOL:-\n"
                 "STATION_COMMENTS:sent by xastir\n"
                 "SMART_BEACONING:0\n"
                 "POSIT_RATE:1800\n"
                 "MAPS_INDEX_ON_STARTUP:0\n"
                 "TNC_LOG_DATA:1\n"
                 "DEVICE0_TYPE:12\n"  // Networked AGWPE
                 "DEVICE0_HOST:127.0.0.1\n"
                 "DEVICE0_SPEED:" + QByteArray::number(agwPort) + "\n"
                 "DEVICE0_RADIO_PORT:0\n"
                 "DEVICE0_PASSWD:\n"
                 "DEVICE0_UNPROTO1:WIDE1-1,WIDE2-1\n"
                 "DEVICE0_TXMT:1\n"
                 "DEVICE0_RECONN:1\n"
                 "DEVICE0_ONSTARTUP:1\n");
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(AgwpeClient, XastirsPositionGoesOnTheAirAndAHeardPacketReachesIt)
{
    const QString xastir = QStandardPaths::findExecutable(QStringLiteral("xastir"));
    ASSERT_FALSE(xastir.isEmpty()) << "xastir not found (scripts/setup.sh installs it)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    QTemporaryDir work;

    const QString heardWav = work.filePath(QStringLiteral("heard.wav"));
    ASSERT_TRUE(EncodeTransmission("\r\rG4XYZ-9>APRS:!5130.00N/00010.00W>heard on air\r", heardWav));
    ASSERT_TRUE(DelayRecording(heardWav, 25.0));

    LiveProgram program;
    program.setTncPorts(0, FreePort());
    program.writeProfile(
        {QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"), QStringLiteral("SCAN=FALSE")});
    program.start({QStringLiteral("--tx-file"), program.path(QStringLiteral("air.wav")),
                   QStringLiteral("--rx-file"), heardWav});
    ASSERT_TRUE(WaitUntilListening(program.tncAgwPort(), 10000)) << program.errorOutput().toStdString();

    const QString xastirHome = work.filePath(QStringLiteral("xastir"));
    WriteXastirConfig(xastirHome, program.tncAgwPort());
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(xastir, {QStringLiteral("-c"), xastirHome, QStringLiteral("-p")});
    ASSERT_TRUE(client.waitForStarted());
    // Xastir says when it has asked the port for its version; the heard
    // packet plays 25 s after the program started.
    QByteArray clientSaid;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            clientSaid += client.readAll();
            return clientSaid.contains("Connected to AGWPE server");
        },
        20000))
        << "Xastir did not connect in time: " << clientSaid.toStdString();

    // Heard: the packet played from the recording shows in Xastir's TNC log.
    const QString tncLog = xastirHome + QStringLiteral("/logs/tnc.log");
    const bool heard = QTest::qWaitFor(
        [&] { return ReadAll(tncLog).contains("G4XYZ-9>APRS:!5130.00N/00010.00W>heard on air"); }, 90000);
    clientSaid += client.readAll();
    EXPECT_TRUE(heard) << "Xastir's TNC log: " << ReadAll(tncLog).toStdString()
                       << "\nXastir: " << clientSaid.toStdString();
    EXPECT_TRUE(clientSaid.contains("Port1 PSK31 channel")) << clientSaid.toStdString();

    // Xastir beacons as its interface comes up, well before the heard packet.
    EXPECT_TRUE(WaitForTransmissionEnd(program.path(QStringLiteral("air.wav")), 0, 1.5, 60000));
    client.terminate();
    if (!client.waitForFinished(10000))
        client.kill();
    client.waitForFinished(5000);
    EXPECT_TRUE(program.terminate());

    // Sent: Xastir's position report, sent with a path, is on the air without it.
    const QString onAir = DecodeTransmission(program.path(QStringLiteral("air.wav")));
    EXPECT_TRUE(onAir.contains(QStringLiteral("\nG4ABC-7>APX"))) << onAir.toStdString();
    EXPECT_TRUE(onAir.contains(QStringLiteral(":=5130.00N/00010.00W-sent by xastir\n")))
        << onAir.toStdString();
    EXPECT_FALSE(onAir.contains(QStringLiteral("WIDE"))) << onAir.toStdString();
}
