// One client connection's unfinished line. Clients send lines ended by a
// carriage return; line feeds are ignored wherever they appear, so CR LF,
// LF CR and CR all end a line, and an LF alone ends none.
//
// Each connection has its own buffer, dropped with the connection, so partial
// lines of two clients never run together. A line that grows past
// kMaxLineLength characters is thrown away up to its next carriage return:
// a client that never ends its line must not grow memory without end.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

class ClientLineBuffer {
public:
    static constexpr qsizetype kMaxLineLength = 32767;

    // Takes the next bytes from the connection and returns the lines they
    // complete, in order, without their line ends (Latin-1 text).
    QStringList Take(QByteArrayView data);

    // Characters held of the line being received.
    qsizetype pending() const { return m_line.size(); }

private:
    QByteArray m_line;
    bool m_discarding = false;  // skipping the rest of an over-long line
};
