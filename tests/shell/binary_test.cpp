// The real program binary, started the way the run command starts it on a
// machine with no display and no sound card.
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>

namespace {

QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The program copied into dir (its profile then lives beside it) with a
// profile whose line port is any free one, so the test does not depend on
// 3131 being free.
bool PrivateCopyOnAFreePort(const QTemporaryDir& dir, const QString& program)
{
    if (!QFile::copy(QStringLiteral(SONVALE_BINARY_DIR "/sonvale"), program))
        return false;
    QFile ini(dir.filePath(QStringLiteral("sonvale.INI")));
    return ini.open(QIODevice::WriteOnly) && ini.write("[SERVER]\r\nPORT=0\r\n") > 0;
}

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}

TEST(ProgramBinary, StartsHeadlessWritesItsProfileAndSavesOnSigterm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("sonvale"));
    ASSERT_TRUE(PrivateCopyOnAFreePort(dir, program));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(10000));

    // Start-up writes every setting with its default.
    const QString ini = dir.filePath(QStringLiteral("sonvale.INI"));
    ASSERT_TRUE(WaitFor([&] { return ReadAll(ini).contains(QStringLiteral("CALLSIGN=")); }, 20000))
        << ReadAll(ini).toStdString();
    EXPECT_FALSE(ReadAll(ini).contains(QStringLiteral("WINDOW_MAXIMIZED=TRUE")));
    // At once, while start-up may still be running: the signal must wait for
    // it and then close normally, not kill the program half-started.
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("offscreen"))) << err.toStdString();

    // The close sequence saved the frequencies and the geometry.
    const QString saved = ReadAll(ini);
    for (const char* key : {"RX_FREQUENCY=1200\r\n", "TX_FREQUENCY=1200\r\n", "WINDOW_LEFT=", "WINDOW_TOP=",
                            "WINDOW_WIDTH=", "WINDOW_HEIGHT=", "WINDOW_MAXIMIZED=FALSE\r\n", "[SERVER]\r\n"})
        EXPECT_TRUE(saved.contains(QString::fromLatin1(key))) << key << "\n" << saved.toStdString();
}

// A second start of the same program is refused; it must not have opened
// anything first, or it truncates the running instance's transmit recording.
TEST(ProgramBinary, RefusedSecondStartLeavesTheRunningInstancesFilesAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("sonvale"));
    ASSERT_TRUE(PrivateCopyOnAFreePort(dir, program));
    const QString txFile = dir.filePath(QStringLiteral("tx.wav"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {QStringLiteral("--tx-file"), txFile});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The recording grows in real time: 16000 bytes a second.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(txFile).size() > 32000; }, 30000));
    const qint64 before = QFileInfo(txFile).size();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("--tx-file"), txFile});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(
        QString::fromLocal8Bit(second.readAllStandardError()).contains(QStringLiteral("already running")));
    EXPECT_GE(QFileInfo(txFile).size(), before);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_GT(QFileInfo(txFile).size(), before);
}

}  // namespace
