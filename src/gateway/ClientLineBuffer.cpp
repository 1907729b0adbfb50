/*
 * Gathers bytes into lines across calls, keeping an unfinished line for the next one.
 */
#include "gateway/ClientLineBuffer.h"

QStringList ClientLineBuffer::Take(QByteArrayView data)
{
    QStringList lines;
    for (const char c : data) {
        if (c == '\r') {
            if (!m_discarding)
                lines.append(QString::fromLatin1(m_line));
            m_line.clear();
            m_discarding = false;
        } else if (c == '\n' || m_discarding) {
            continue;
        } else if (m_line.size() == kMaxLineLength) {
            // Exactly kMaxLineLength characters are still allowed; the next one drops them all.
            m_line.clear();
            m_line.squeeze();
            m_discarding = true;
        } else {
            m_line.append(c);
        }
    }
    return lines;
}
