/*
 * Runs a copy of the built program as a separate process for tests, and offers helpers for its
 * sockets, its WAV files and the modem tool. A test writes the profile first, since that picks the
 * line port, then starts the program and connects. Starting does not wait for the port to open, so
 * the connecting helpers try again until a deadline. The transmission helpers judge sound by
 * rereading the WAV file, taking it as 8000 samples a second.
 */
#include "live/LiveProgram.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <vector>

LiveProgram::LiveProgram()
{
    QFile::copy(QStringLiteral(SONVALE_BINARY_DIR "/sonvale"), path(QStringLiteral("sonvale")));
    QFile::setPermissions(path(QStringLiteral("sonvale")), QFile::ReadOwner | QFile::WriteOwner
                                                               | QFile::ExeOwner | QFile::ReadUser
                                                               | QFile::ExeUser);
    m_process.setWorkingDirectory(m_dir.path());
}

LiveProgram::~LiveProgram()
{
    // SIGTERM comes first so the program can close down in its own way; it is killed only if it
    // outlasts that wait.
    if (running() && !terminate()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
#if defined(__SANITIZE_THREAD__)
    // The thread pass: a race in the program fails the test that ran it,
    // whatever else that test looks at.
    const QByteArray output = errorOutput();
    // The output is collected over the whole run, so a report that the test has already read still
    // counts here.
    EXPECT_FALSE(output.contains("WARNING: ThreadSanitizer")) << output.toStdString();
#endif
}

void LiveProgram::writeProfile(const QStringList& setup, const QByteArray& more)
{
    // Every call picks a new port, and connectClient() uses the latest, so a profile written again
    // needs a fresh start of the program.
    m_port = FreePort();
    QByteArray text = "[SETUP]\r\n";
    for (const QString& line : setup)
        text += line.toLatin1() + "\r\n";
    // The extra text follows the PORT line directly: keys at its start belong to [SERVER] until it
    // opens a section of its own.
    text += "\r\n[SERVER]\r\nPORT=" + QByteArray::number(m_port) + "\r\n" + more;
    // Programs run side by side here; none takes the KISS and AGWPE ports
    // unless a test asks for them.
    text += "\r\n[KISS]\r\nPORT=" + QByteArray::number(m_kissPort) + "\r\n";
    text += "\r\n[AGW]\r\nPORT=" + QByteArray::number(m_agwPort) + "\r\n";
    QFile file(path(QStringLiteral("sonvale.INI")));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

QProcessEnvironment LiveProgram::Environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets the windows exist without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    // A desktop's own sound server must not be found by the tests.
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/sonvale-test"));
    return env;
}

void LiveProgram::start(const QStringList& arguments, const QProcessEnvironment& environment)
{
    // QProcess hands over the environment at the start, so it has to be set before.
    m_process.setProcessEnvironment(environment);
    m_process.start(path(QStringLiteral("sonvale")), arguments);
    m_process.waitForStarted(10000);
}

bool LiveProgram::terminate()
{
    // Besides counting an ended program as success, this keeps kill() from getting process id 0,
    // which would signal the test's own process group.
    if (!running())
        return true;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    return m_process.waitForFinished(15000);
}

QByteArray LiveProgram::errorOutput()
{
    // Reading empties the process's buffer, so the text is added to what came before and each call
    // returns all of it.
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

std::unique_ptr<QTcpSocket> LiveProgram::connectClient(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Each attempt gets a new socket, so nothing of a refused connection carries over.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (socket->waitForConnected(1000))
            return socket;
        QTest::qWait(100);  // the program is still starting
    }
    return nullptr;
}

bool ReceiveUntil(QTcpSocket& client, const QByteArray& want, QByteArray& received, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Bytes from earlier calls count too: if the wanted text is already in received, this returns
    // at once without reading. To wait for a second occurrence, clear received first.
    while (!received.contains(want)) {
        if (deadline.hasExpired())
            return false;
        // Waiting is only for an empty buffer, as waitForReadyRead() waits for new data and not
        // for what has already arrived.
        if (client.bytesAvailable() == 0)
            client.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500)));
        received += client.readAll();
    }
    return true;
}

quint16 FreePort()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The upper bound is excluded, so ports run from 20000 to 31999. The probe closes when it
        // leaves scope, which frees the port for the caller.
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

namespace {

std::vector<short> ReadSamples(const QString& wav)
{
    // libsndfile needs the format field to be zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.toLocal8Bit().constData(), SFM_READ, &info);
    // A file that is not there yet reads as no samples, so the polling callers simply try again.
    if (!file)
        return {};
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    // Cut to what was really read, which can be less than the header says. The count is in single
    // samples, so frames and samples agree for one channel.
    samples.resize(static_cast<std::size_t>(sf_read_short(file, samples.data(), info.frames)));
    sf_close(file);
    return samples;
}

}  // namespace

bool WaitForTransmissionEnd(const QString& wav, double fromSeconds, double quietSeconds, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const std::vector<short> samples = ReadSamples(wav);
        std::size_t lastLoud = 0;
        // Earlier sound is skipped: with fromSeconds 2.5 the search starts at sample 20000.
        for (auto i = static_cast<std::size_t>(fromSeconds * 8000); i < samples.size(); ++i) {
            if (std::abs(samples[i]) > 1000)
                lastLoud = i;
        }
        // Zero means nothing loud so far, so silence before the transmission does not pass for its
        // end. With quietSeconds 2, at least 16000 samples must count from the last loud one.
        if (lastLoud > 0 && samples.size() - lastLoud >= quietSeconds * 8000)
            return true;
        QTest::qWait(250);  // the program writes the file in real time
    }
    return false;
}

bool HoldsSignal(const QString& wav)
{
    const std::vector<short> samples = ReadSamples(wav);
    return std::any_of(samples.begin(), samples.end(), [](short s) { return std::abs(s) > 1000; });
}

double WavSeconds(const QString& wav) { return static_cast<double>(ReadSamples(wav).size()) / 8000.0; }

bool WaitUntilListening(quint16 port, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port);
        // Any program that accepts on this port satisfies the check; the probe connection is
        // dropped on return.
        if (probe.waitForConnected(500))
            return true;
        QTest::qWait(100);
    }
    return false;
}

QString RunModemTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(SONVALE_BINARY_DIR "/sonvale-modem"), arguments);
    tool.waitForFinished(120000);
    // Error text is added after the normal output, so a failed run shows its message in the
    // result.
    return QString::fromLatin1(tool.readAllStandardOutput())
           + QString::fromLatin1(tool.readAllStandardError());
}

bool EncodeTransmission(const QByteArray& text, const QString& wav)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("text.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // Closing writes out the buffered text before the tool opens the file.
    file.close();
    RunModemTool(
        {QStringLiteral("encode"), QStringLiteral("--freq"), QStringLiteral("1200"), file.fileName(), wav});
    // Success is judged by the result: the WAV file must hold samples.
    return WavSeconds(wav) > 0;
}

QString DecodeTransmission(const QString& wav)
{
    // The frequency has to match the one EncodeTransmission() uses, 1200.
    return RunModemTool({QStringLiteral("decode"), QStringLiteral("--freq"), QStringLiteral("1200"),
                         QStringLiteral("--squelch"), QStringLiteral("25"), wav});
}
