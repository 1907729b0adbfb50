// The signals the receiver bank holds now, as the Signals window shows them:
// where each is, how good, the last line it gave and when. A row lives as
// long as its receiver: it goes when the bank retires the receiver, so the
// table never holds more than the bank's receivers.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

struct SignalRow {
    uint32_t receiver = 0;
    double frequencyHz = 0;
    int32_t quality = 0;
    QString lastLine;     // the last whole line heard, empty while none
    QDateTime lastHeard;  // when it ended; null while none
};

class SignalTable {
public:
    // The receiver is at frequencyHz with this quality (a new one gets a row).
    void Update(uint32_t receiver, double frequencyHz, int32_t quality);
    // The receiver, at frequencyHz, finished a line (a row is made if it
    // had none yet).
    void Heard(uint32_t receiver, double frequencyHz, const QString& line, const QDateTime& when);
    void Forget(uint32_t receiver);
    void Clear() { m_rows.clear(); }
    // Lowest frequency first, as the waterfall reads.
    std::vector<SignalRow> Rows() const;
    std::size_t size() const { return m_rows.size(); }
    // The lowest receiver number held (receivers are numbered as they come); 0 when empty.
    uint32_t Oldest() const { return m_rows.empty() ? 0 : m_rows.begin()->first; }

private:
    std::map<uint32_t, SignalRow> m_rows;
};
