// A real rigctld (Hamlib's daemon) with the dummy rig and working PTT
// ("-m 1 -P RIG"), listening on loopback only; and a client of its own to
// read and set the PTT the way any other program would.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

class Rigctld {
public:
    // Starts it on port (0: a free one) and waits until it listens.
    explicit Rigctld(quint16 port = 0, bool withPtt = true);
    ~Rigctld();
    bool running() const { return m_process.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    QString where() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Ends it by its process id (SIGKILL: as a crash would).
    void kill();
    // What a second client reads with "t" ("0", "1"), or "" when it cannot.
    QString readPtt() const;
    // Sends one command on a connection of its own; its answer line.
    QString ask(const QByteArray& command) const;
    // The PTT values it was told to set, in order (from its verbose log).
    QString pttCommands();

private:
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_log;
};

// Whether rigctld is installed here.
bool RigctldInstalled();
