/*
 * Runs a PulseAudio daemon out of a temporary folder and hands its address to client programs.
 * start() writes a startup script, launches the daemon on it and polls its Unix socket until a
 * connection succeeds, leaving a reason in m_why on each failing path. clientEnvironment()
 * rebuilds the same socket path, so the file name "native" must stay equal in both. The destructor
 * body ends the daemon before the members go, so the folder outlives the process using it.
 */
#include "live/SoundServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

SoundServer::SoundServer() = default;

SoundServer::~SoundServer()
{
    // SIGTERM lets the daemon unload its modules; SIGKILL follows after 5 s, and the second wait
    // collects the ended process.
    if (m_daemon.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_daemon.processId()), SIGTERM);
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

bool SoundServer::start()
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty()) {
        m_why = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QFile config(m_dir.filePath(QStringLiteral("server.pa")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_why = QStringLiteral("cannot write the daemon's configuration");
        return false;
    }
    // No cookie is needed with auth-anonymous=1, which suits clients that have a different HOME.
    // The sink must be loaded before the lines that name it or its monitor.
    config.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket.toLocal8Bit() + "\n"
                 "load-module module-null-sink sink_name=air rate=8000 channels=1 format=s16le\n"
                 "set-default-sink air\n"
                 "set-default-source air.monitor\n");
    // Closing flushes the script to disk before the daemon reads it.
    config.close();

    // Everything the daemon keeps goes into our folder, so it touches no
    // user's session. As root it needs --system=false to run per-user;
    // --disallow-exit keeps clients from stopping it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // -n skips the default startup script, so the one given with -F decides what is loaded. An
    // idle time of -1 keeps the daemon up between clients.
    m_daemon.start(pulseaudio, {QStringLiteral("-n"), QStringLiteral("-F"), config.fileName(),
                                QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                QStringLiteral("--system=false"), QStringLiteral("--disallow-exit"),
                                QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr")});
    if (!m_daemon.waitForStarted(10000)) {
        m_why = QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        return false;
    }
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_daemon.state() == QProcess::NotRunning) {
            m_why = QStringLiteral("pulseaudio exited: ") + QString::fromLocal8Bit(m_daemon.readAll());
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(500))
            return true;
        // qWait also runs the event loop, through which m_daemon's exit and output are noticed.
        QTest::qWait(100);  // the daemon is still loading its modules
    }
    m_why
        = QStringLiteral("pulseaudio never accepted clients: ") + QString::fromLocal8Bit(m_daemon.readAll());
    return false;
}

QProcessEnvironment SoundServer::clientEnvironment(QProcessEnvironment env) const
{
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native")));
    return env;
}
