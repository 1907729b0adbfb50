// The real program, run the way a user runs it: a copy of the binary in its
// own folder (its profile lives beside it), started headless, closed with
// SIGTERM; and the small tools the live tests need around it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

class LiveProgram {
public:
    // A fresh folder holding a copy of build/sonvale (a link would not do:
    // the program finds its profile beside the resolved executable).
    LiveProgram();
    ~LiveProgram();

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the profile: [SETUP] with the given lines ("KEY=VALUE"),
    // [SERVER] PORT=a free port, then more (further sections, CR LF lines),
    // [KISS] and [AGW] PORT as set below. Settings not named get their
    // defaults.
    void writeProfile(const QStringList& setup, const QByteArray& more = {});
    quint16 port() const { return m_port; }
    // The KISS and AGWPE ports the next profile names (0, off, unless set).
    void setTncPorts(quint16 kissPort, quint16 agwPort)
    {
        m_kissPort = kissPort;
        m_agwPort = agwPort;
    }
    quint16 tncKissPort() const { return m_kissPort; }
    quint16 tncAgwPort() const { return m_agwPort; }

    void start(const QStringList& arguments, const QProcessEnvironment& environment = Environment());
    // SIGTERM, then waits for the normal close; true when it ended in time.
    bool terminate();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    // Everything it wrote to standard error so far.
    QByteArray errorOutput();

    // A client connected to the program's server (retries while it starts).
    std::unique_ptr<QTcpSocket> connectClient(int timeoutMs = 10000);

    // The environment programs run with: headless, no sound server unless a
    // test gives one.
    static QProcessEnvironment Environment();

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    quint16 m_kissPort = 0;
    quint16 m_agwPort = 0;
    QProcess m_process;
    QByteArray m_stderr;
};

// Reads from a client until the text received holds want (true) or timeoutMs
// passes (false); everything received is left in received.
bool ReceiveUntil(QTcpSocket& client, const QByteArray& want, QByteArray& received, int timeoutMs);

// A port on 127.0.0.1 nobody listens on, below 32768 (the program's port
// setting is a 16-bit signed number).
quint16 FreePort();

// Waits until the WAV file the program writes shows a transmission after
// fromSeconds that has ended: signal, then at least quietSeconds of silence.
// False on timeout.
bool WaitForTransmissionEnd(const QString& wav, double fromSeconds, double quietSeconds, int timeoutMs);

// The recording the program writes holds a transmission (any signal) so far.
bool HoldsSignal(const QString& wav);

// Seconds of audio in a WAV file (0 when it cannot be read).
double WavSeconds(const QString& wav);

// Waits until something listens on the loopback port (a program starting).
bool WaitUntilListening(quint16 port, int timeoutMs);

// Runs build/sonvale-modem; its standard output and error, together.
QString RunModemTool(const QStringList& arguments);
// Another station's transmission of the text, BPSK31 at 1200 Hz, as a WAV.
bool EncodeTransmission(const QByteArray& text, const QString& wav);
// The text a recording holds, BPSK31 at 1200 Hz, squelch at its default.
QString DecodeTransmission(const QString& wav);
