// The whole band through the real program: a recording of four stations
// sharing the passband (made here by the modem tool), played to the program
// as its sound card. Every client kind (line, KISS through kissutil, AGWPE)
// gets each packet of every station once and nothing else, while the main
// receiver stays on one of them; with [BAND] DECODE_ALL=FALSE only that
// station's packets come. On a real X display the Signals window shows the
// stations, and a double-click on one tunes the main receiver to it.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "gateway/AgwPacket.h"
#include "live/LiveProgram.h"
#include "live/XDisplay.h"
#include "shell/INI.h"

namespace {

struct Station {
    int hz;
    double startSeconds;
    int levelDb;
    QByteArray first, second;  // its two packets
};

// One 3 dB weaker and one 3 dB stronger, overlapping in time; the first
// station sends the same packet twice (a retry goes through again).
const Station kStations[] = {
    {700, 3.0, 0, "G4AAA>APRS:>first from 700", "G4AAA>APRS:>first from 700"},
    {1150, 3.6, -3, "G4BBB-9>APRS:>from 1150", "G4BBB-9>APRS,WIDE1-1:!5130.00N/00010.00W>then this"},
    {1600, 4.3, 3, "G4CCC>APRS:>third at 1600", "G4CCC>APRS:>again at 1600"},
    {2250, 4.9, 0, "G4DDD>APRS:>four at 2250", "G4DDD>APRS::G4ABC    :hello{7"},
};
constexpr int kTunedHz = 1150;  // the main receiver's station

std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> AllPackets()
{
    std::vector<std::string> lines;
    for (const Station& s : kStations)
        lines.insert(lines.end(), {s.first.toStdString(), s.second.toStdString()});
    return Sorted(lines);
}

// The recording: each station keys up with line ends first (its receiver
// opens on them), then its packets, then a few line ends of tail.
QString MakeRecording(const QTemporaryDir& work)
{
    QByteArray list;
    for (const Station& s : kStations) {
        const QString text = work.filePath(QStringLiteral("station%1.txt").arg(s.hz));
        QFile file(text);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray(12, '\r') + s.first + QByteArray(4, '\r') + s.second + QByteArray(16, '\r'));
        list += QByteArray::number(s.hz) + ' ' + QByteArray::number(s.startSeconds) + ' '
                + QByteArray::number(s.levelDb) + " @" + text.toLocal8Bit() + '\n';
    }
    const QString listFile = work.filePath(QStringLiteral("stations.txt"));
    QFile file(listFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
        return {};
    file.close();
    const QString wav = work.filePath(QStringLiteral("band.wav"));
    RunModemTool({QStringLiteral("encode"), QStringLiteral("--stations"), listFile, QStringLiteral("--snr"),
                  QStringLiteral("20"), wav});
    return WavSeconds(wav) > 0 ? wav : QString();
}

// The lines a line client got, without their carriage returns.
std::vector<std::string> Lines(const QByteArray& received)
{
    std::vector<std::string> lines;
    for (const QByteArray& line : received.split('\r'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

// An AGWPE client asking for raw frames ('k'); what it hears, as monitor lines.
class AgwClient {
public:
    bool connect(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(10000))
            return false;
        AgwPacket raw;
        raw.kind = 'k';
        const Bytes bytes = EncodeAgw(raw);
        m_socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return m_socket.waitForBytesWritten(5000);
    }
    void poll()
    {
        m_socket.waitForReadyRead(10);
        const QByteArray bytes = m_socket.readAll();
        for (const AgwPacket& packet : m_reader.Take(std::span(
                 reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())))) {
            if (packet.kind != 'K' || packet.data.empty())
                continue;
            const Ax25Decoded decoded
                = DecodeAx25(std::span(packet.data).subspan(1));  // after the KISS port byte
            lines.push_back(decoded.frame ? FrameToMonitorLine(*decoded.frame) : "(no frame)");
        }
    }
    std::vector<std::string> lines;

private:
    QTcpSocket m_socket;
    AgwReader m_reader;
};

const QStringList kStation
    = {QStringLiteral("CALLSIGN=G4ABC"), QStringLiteral("USE_DCD=FALSE"), QStringLiteral("SCAN=FALSE"),
       QStringLiteral("RX_FREQUENCY=%1").arg(kTunedHz), QStringLiteral("TX_FREQUENCY=%1").arg(kTunedHz)};

}  // namespace

TEST(WholeBand, EveryStationsPacketsReachEveryClientOnceAndTheSignalsWindowTunesToOne)
{
    const QString kissutil = QStandardPaths::findExecutable(QStringLiteral("kissutil"));
    ASSERT_FALSE(kissutil.isEmpty()) << "kissutil not found: install direwolf (scripts/setup.sh does)";
    XDisplay x;
    ASSERT_TRUE(x.start(false)) << x.why().toStdString();
    QTemporaryDir work;
    const QString wav = MakeRecording(work);
    ASSERT_FALSE(wav.isEmpty());

    // The whole band, on the display, with every kind of client; beside it
    // the same station with the bank switched off.
    LiveProgram band, single;
    band.setTncPorts(FreePort(), FreePort());
    band.writeProfile(kStation);
    single.writeProfile(kStation, "\r\n[BAND]\r\nDECODE_ALL=FALSE\r\n");
    band.start({QStringLiteral("--rx-file"), wav}, x.environment(LiveProgram::Environment()));
    single.start({QStringLiteral("--rx-file"), wav});
    std::unique_ptr<QTcpSocket> lineClient = band.connectClient();
    std::unique_ptr<QTcpSocket> singleClient = single.connectClient();
    ASSERT_TRUE(lineClient && singleClient);
    ASSERT_TRUE(WaitUntilListening(band.tncKissPort(), 10000));
    QProcess kiss;
    kiss.start(kissutil, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(band.tncKissPort())});
    ASSERT_TRUE(kiss.waitForStarted());
    AgwClient agw;
    ASSERT_TRUE(agw.connect(band.tncAgwPort()));

    // The Signals window, from the Options menu.
    const QString main = x.waitForWindow(QStringLiteral("^Sonvale V1"));
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(x.focus(main));
    ASSERT_TRUE(x.keys({QStringLiteral("alt+o"), QStringLiteral("i")}));
    const QString signalsWindow = x.waitForWindow(QStringLiteral("^Signals$"));
    ASSERT_FALSE(signalsWindow.isEmpty());

    QByteArray lineReceived, singleReceived, kissReceived;
    const auto poll = [&] {
        lineClient->waitForReadyRead(10);
        lineReceived += lineClient->readAll();
        singleClient->waitForReadyRead(10);
        singleReceived += singleClient->readAll();
        kissReceived += kiss.readAllStandardOutput();
        agw.poll();
    };
    const auto heardFrom = [&](const QByteArray& packet) {
        return lineReceived.contains(packet.left(packet.indexOf('>') + 1));
    };

    // Once every station has been heard, the window shows them all.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            poll();
            return std::all_of(std::begin(kStations), std::end(kStations),
                               [&](const Station& s) { return heardFrom(s.first); });
        },
        60000))
        << lineReceived.toStdString();
    QTest::qWait(300);  // the window's refresh
    const QImage screen = x.screenshot();
    ASSERT_FALSE(screen.isNull());
    const QString shot = QStringLiteral(SONVALE_BINARY_DIR "/whole_band_signals.png");
    screen.save(shot);
    std::printf("the Signals window: %s\n", qPrintable(shot));

    // A double-click on the lowest row (700 Hz) once that station has sent
    // both packets: the main receiver goes there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            poll();
            return lineReceived.count(kStations[0].first + "\r") == 2;
        },
        60000));
    const std::optional<QRect> area = x.clientGeometry(signalsWindow);
    ASSERT_TRUE(area);
    // The table fills the window inside a 4-pixel margin; its header is one
    // text line, the first row the next.
    const int rowX = area->x() + 30;
    const int rowY = area->y() + 4 + 40;
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(rowX), QString::number(rowY),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                       QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));

    // Every packet, once, at every client.
    const int playMs = static_cast<int>(WavSeconds(wav) * 1000) + 5000;
    (void)QTest::qWaitFor(
        [&] {
            poll();
            return Lines(lineReceived).size() >= AllPackets().size()
                   && agw.lines.size() >= AllPackets().size() && Lines(singleReceived).size() >= 2;
        },
        playMs);
    QTest::qWait(1500);  // anything more would come now
    poll();
    kiss.kill();
    kiss.waitForFinished();
    kissReceived += kiss.readAllStandardOutput();
    EXPECT_TRUE(band.terminate());
    EXPECT_TRUE(single.terminate());

    EXPECT_EQ(Sorted(Lines(lineReceived)), AllPackets()) << band.errorOutput().toStdString();
    EXPECT_EQ(Sorted(agw.lines), AllPackets());
    std::vector<std::string> kissLines;
    const QRegularExpression heardLine(QStringLiteral("^\\[0\\] (.*)$"), QRegularExpression::MultilineOption);
    for (auto it = heardLine.globalMatch(QString::fromLatin1(kissReceived)); it.hasNext();)
        kissLines.push_back(it.next().captured(1).trimmed().toStdString());
    EXPECT_EQ(Sorted(kissLines), AllPackets()) << kissReceived.toStdString();
    EXPECT_EQ(Sorted(Lines(singleReceived)),
              Sorted({kStations[1].first.toStdString(), kStations[1].second.toStdString()}))
        << single.errorOutput().toStdString();

    // Tuned by the double-click: the program keeps the receive frequency at close.
    const int tuned = IniReadRaw(band.path(QStringLiteral("sonvale.INI")), QStringLiteral("SETUP"),
                                 QStringLiteral("RX_FREQUENCY"), {})
                          .toInt();
    EXPECT_NEAR(tuned, kStations[0].hz, 10);
}
