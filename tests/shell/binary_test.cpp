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

// A mistake on the command line or a recording that cannot be used ends the
// program before it opens anything, with one line on standard error that
// begins like every other line the program writes there and ends with a line
// break, so the shell's prompt does not run on behind it.
TEST(ProgramBinary, ACommandLineMistakeIsOneSonvaleLineAndStartsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("sonvale"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONVALE_BINARY_DIR "/sonvale"), program));
    const QString notAudio = dir.filePath(QStringLiteral("notes.wav"));
    {
        QFile f(notAudio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("not a recording\n") > 0);
    }
    // Qt's own remarks about a missing runtime folder are not the program's.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QFile::setPermissions(
        runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    const struct {
        QStringList arguments;
        const char* said;
    } cases[] = {
        {{QStringLiteral("--rx-file")}, "sonvale: Missing value after '--rx-file'."},
        {{QStringLiteral("--no-such-option")}, "sonvale: Unknown option 'no-such-option'."},
        {{QStringLiteral("--rx-file"), dir.filePath(QStringLiteral("missing.wav"))}, "sonvale: cannot read "},
        {{QStringLiteral("--rx-file"), notAudio}, "sonvale: cannot read "},
        {{QStringLiteral("--tx-file"), dir.filePath(QStringLiteral("no-folder/out.wav"))},
         "sonvale: cannot create "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, c.arguments);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.startsWith(QString::fromLatin1(c.said))) << err.toStdString();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.endsWith(QLatin1Char('\n'))) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("sonvale.INI")))) << "nothing is written";
    }
}

}  // namespace
