// Locator capture: picks callsign and locator pairs out of received text.
// The receive path feeds it every character while automatic capture is on,
// and every retune clears it, because what follows comes from another station.
#pragma once

#include <QString>

class clsCapture {
public:
    void Clear() { m_pending.clear(); }
    void ProcessChar(QChar c);
    const QString& pending() const { return m_pending; }

private:
    // Characters seen since the last clear, bounded to the last line's worth.
    QString m_pending;
};
