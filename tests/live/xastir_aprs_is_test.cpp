// The APRS-IS gateway against a real APRS server program: Xastir's server
// port (TCP 2023), under a private Xvfb display, with the real program
// playing a recording as its receive audio. The gateway logs in; a second
// client of the port sees each heard packet with qAR and the beacon; a
// message from the network to the station heard on the air goes on the air
// as third party, one to a station never heard does not; Xastir stopped and
// started again, the gateway connects again by itself.
//
// Xastir's port binds every interface on a fixed port, so the test runs in
// a network namespace of its own (only loopback inside): the test starts
// itself again under "unshare -n" and is skipped where that cannot be had.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "gateway/FrameRules.h"
#include "igate/AprsIsPasscode.h"
#include "live/LiveProgram.h"

namespace {

const char* const kInsideVariable = "SONVALE_TEST_PRIVATE_NETWORK";
constexpr quint16 kXastirPort = 2023;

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
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// Xastir as a server: its port on, no interfaces (nothing goes onward), no
// maps to index, a home of its own.
class XastirServer {
public:
    XastirServer(const QString& display, const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(folder + QStringLiteral("/config"));
        QFile config(folder + QStringLiteral("/config/xastir.cnf"));
        if (config.open(QIODevice::WriteOnly))
            config.write(
                "STATION_CALLSIGN:T2TEST\n"
                "STATION_LAT:5130.000N\n"
                "STATION_LONG:00010.000W\n"
                "ENABLE_SERVER_PORT:1\n"
                "MAPS_INDEX_ON_STARTUP:0\n"
                "POSIT_RATE:1800\n");
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), display);
        m_environment.insert(QStringLiteral("HOME"), folder);
    }
    ~XastirServer() { Stop(); }
    bool Start()
    {
        m_process.setProcessEnvironment(m_environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("xastir"), {QStringLiteral("-c"), m_folder, QStringLiteral("-p")});
        return m_process.waitForStarted() && WaitUntilListening(kXastirPort, 30000);
    }
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QString m_folder;
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// A client of Xastir's port that only watches: every line other clients send
// is copied to it.
class Watcher {
public:
    bool Connect()
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), kXastirPort);
        return m_socket.waitForConnected(5000);
    }
    bool Sees(const QByteArray& text, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                received += m_socket.readAll();
                return received.contains(text);
            },
            timeoutMs);
    }
    void Send(const QByteArray& line)
    {
        m_socket.write(line + "\r\n");
        m_socket.flush();
    }
    QByteArray received;

private:
    QTcpSocket m_socket;
};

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

int Count(const QByteArray& text, const QByteArray& what) { return static_cast<int>(text.count(what)); }

}  // namespace

TEST(XastirAprsIs, GatewayLogsInGatesBothWaysBeaconsAndConnectsAgain)
{
    if (qEnvironmentVariable(kInsideVariable) != QLatin1String("1")) {
        // Outside: run this very test again in a network namespace of its own.
        QProcess inside;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kInsideVariable), QStringLiteral("1"));
        inside.setProcessEnvironment(environment);
        inside.setProcessChannelMode(QProcess::MergedChannels);
        inside.start(QStringLiteral("unshare"),
                     {QStringLiteral("-n"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                      QStringLiteral("--gtest_filter=XastirAprsIs.*")});
        if (!inside.waitForStarted())
            GTEST_SKIP() << "skipped: unshare (util-linux) not found, so no private network namespace to run "
                            "Xastir's fixed port in";
        ASSERT_TRUE(inside.waitForFinished(300000));
        const QByteArray said = inside.readAll();
        if (inside.exitCode() != 0 && said.startsWith("unshare:"))
            GTEST_SKIP() << "skipped: no private network namespace to run Xastir's fixed port in (unshare -n "
                            "needs root or CAP_SYS_ADMIN): "
                         << said.trimmed().toStdString();
        EXPECT_EQ(inside.exitCode(), 0) << said.toStdString();
        if (said.contains("[  SKIPPED ]"))
            GTEST_SKIP() << said.toStdString();
        return;
    }
    QProcess loopbackUp;
    loopbackUp.start(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"),
                                            QStringLiteral("lo"), QStringLiteral("up")});
    ASSERT_TRUE(loopbackUp.waitForFinished(10000) && loopbackUp.exitCode() == 0)
        << "loopback not up in the private network: " << loopbackUp.readAllStandardError().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("xastir")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "xastir or Xvfb not installed (scripts/setup.sh installs them)";

    VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    QTemporaryDir work;
    XastirServer xastir(display.name(), work.filePath(QStringLiteral("xastir")));
    ASSERT_TRUE(xastir.Start()) << "Xastir's server port did not come up";
    Watcher watcher;
    ASSERT_TRUE(watcher.Connect());

    // Heard on the air 35 s in, after the gateway's own beacon has gone out:
    // one packet with a frame check that verifies.
    const QByteArray heard = "G4XYZ-9>APZPSK:>PSK31 station";
    const QString heardWav = work.filePath(QStringLiteral("heard.wav"));
    ASSERT_TRUE(EncodeTransmission(
        "\r\r" + heard + FrameCheckSuffix(QString::fromLatin1(heard)).toLatin1() + "\r", heardWav));
    ASSERT_TRUE(DelayRecording(heardWav, 35.0));

    LiveProgram program;
    const QByteArray passcode = QByteArray::number(AprsIsPasscode(QStringLiteral("G4ABC")));
    program.writeProfile(
        {QStringLiteral("CALLSIGN=G4ABC-1"), QStringLiteral("USE_DCD=FALSE"), QStringLiteral("SCAN=FALSE")},
        "[IGATE]\r\nSERVER=127.0.0.1:2023\r\nPASSCODE=" + passcode
            + "\r\nTO_RF=TRUE\r\n[BEACON]\r\nTEXT=!5130.00N/00010.00W-PSK31 gateway\r\n");
    const QString air = program.path(QStringLiteral("air.wav"));
    program.start({QStringLiteral("--rx-file"), heardWav, QStringLiteral("--tx-file"), air});

    // Xastir copies every client line to the others, the login too.
    ASSERT_TRUE(watcher.Sees("user G4ABC-10 pass " + passcode + " vers Sonvale 1.08\r\n", 20000))
        << program.errorOutput().toStdString();
    const QByteArray beacon = "G4ABC-10>APZPSK:!5130.00N/00010.00W-PSK31 gateway\r\n";
    EXPECT_TRUE(watcher.Sees(beacon, 30000)) << watcher.received.toStdString();
    EXPECT_TRUE(watcher.Sees("G4XYZ-9>APZPSK,qAR,G4ABC-10:>PSK31 station\r\n", 90000))
        << watcher.received.toStdString() << program.errorOutput().toStdString();

    // From the network: to the station heard here, and to one never heard.
    watcher.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4NEVER  :nobody here{2");
    QTest::qWait(500);  // Xastir sends garbled lines when fed too fast
    watcher.Send("W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4XYZ-9  :hello{1");
    // The beacon's transmission ended before the packet was heard; this one follows the message.
    EXPECT_TRUE(WaitForTransmissionEnd(air, 40.0, 1.5, 90000)) << program.errorOutput().toStdString();

    // Xastir stopped and started again: the gateway connects again by itself.
    const int loginsBefore = Count(program.errorOutput(), "logged in");
    xastir.Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.errorOutput().contains("lost after"); }, 15000))
        << program.errorOutput().toStdString();
    ASSERT_TRUE(xastir.Start());
    Watcher again;
    ASSERT_TRUE(again.Connect());
    EXPECT_TRUE(again.Sees("user G4ABC-10 pass", 30000)) << program.errorOutput().toStdString();
    EXPECT_EQ(Count(program.errorOutput(), "logged in"), loginsBefore + 1);

    // What went on the air: the beacon, then the message as third party.
    EXPECT_TRUE(program.terminate());
    const QString onAir = DecodeTransmission(air);
    EXPECT_TRUE(onAir.contains(QStringLiteral("G4ABC-1>APZPSK:!5130.00N/00010.00W-PSK31 gateway\n")))
        << onAir.toStdString();
    EXPECT_TRUE(
        onAir.contains(QStringLiteral("G4ABC-10>APZPSK:}W1XYZ>APRS,TCPIP,G4ABC-10*::G4XYZ-9  :hello{1\n")))
        << onAir.toStdString();
    EXPECT_FALSE(onAir.contains(QStringLiteral("G4NEVER"))) << onAir.toStdString();
    const QByteArray said = program.errorOutput();
    EXPECT_FALSE(said.contains("pass " + passcode) || said.contains("= " + passcode))
        << "the passcode was said on standard error: " << said.toStdString();
}
