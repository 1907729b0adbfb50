/*
 * Runs rigctld as a child process and talks to it over short-lived loopback connections. The
 * constructor starts it and polls with ask() until an answer comes, and the destructor kills it.
 * What the daemon was told is read from its own output, which pttCommands() gathers and searches.
 */
#include "support/Rigctld.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Tries random ports from 20000 to 31999 by listening on each; the probe closes on return, which
// frees the port for the daemon. Gives 0 after 100 failures.
quint16 UnusedPort()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

}  // namespace

bool RigctldInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("rigctld")).isEmpty(); }

Rigctld::Rigctld(quint16 port, bool withPtt) : m_port(port ? port : UnusedPort())
{
    QStringList arguments{QStringLiteral("-m"),        QStringLiteral("1"),  QStringLiteral("-T"),
                          QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(m_port),
                          QStringLiteral("-vvvv")};
    if (withPtt)
        arguments << QStringLiteral("-P") << QStringLiteral("RIG");
    // readAll() reads one channel, so merging lets pttCommands() see the log whichever stream it
    // is written to.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("rigctld"), arguments);
    if (!m_process.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // Ready once it answers: it may take connections a little before.
        if (!ask("t").isEmpty())
            return;
        QTest::qWait(50);
    }
}

Rigctld::~Rigctld() { kill(); }

void Rigctld::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();  // its own process id, through QProcess
    m_process.waitForFinished(5000);
}

QString Rigctld::ask(const QByteArray& command) const
{
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!client.waitForConnected(2000))
        return {};
    client.write(command + "\n");
    QByteArray answer;
    QDeadlineTimer deadline(2000);
    // The answer may arrive in pieces, so this reads until a line is complete, a 500 ms wait
    // brings nothing or two seconds are over.
    while (!answer.contains('\n') && !deadline.hasExpired() && client.waitForReadyRead(500))
        answer += client.readAll();
    return QString::fromLatin1(answer).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString Rigctld::readPtt() const { return ask("t"); }

QString Rigctld::pttCommands()
{
    // readAll() drains the process output, so it is added to m_log and the whole log is searched
    // again. Each call thus returns the full history: keying and then releasing gives "10".
    m_log += m_process.readAll();
    static const QRegularExpression kSet(QStringLiteral("set_ptt: set_ptt ptt=(\\d)"));
    QString values;
    for (auto it = kSet.globalMatch(QString::fromLatin1(m_log)); it.hasNext();)
        values += it.next().captured(1);
    return values;
}
