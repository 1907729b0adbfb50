// A private PulseAudio daemon for the tests: its own socket, no real
// hardware, one null sink at 8000 Hz mono as the default output and its
// monitor as the default input, so what one program plays another records.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class SoundServer {
public:
    SoundServer();
    ~SoundServer();

    // Starts the daemon and waits until it accepts clients; false (with
    // why() telling the reason) when it cannot run here.
    bool start();
    QString why() const { return m_why; }

    // env with PULSE_SERVER pointing at this daemon.
    QProcessEnvironment clientEnvironment(QProcessEnvironment env) const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_why;
};
