/*
 * Rows live in a map keyed by receiver number, and readers get a sorted copy.
 */
#include "band/SignalTable.h"

#include <algorithm>

void SignalTable::Update(uint32_t receiver, double frequencyHz, int32_t quality)
{
    // Indexing creates a missing row; the last line and its time stay untouched here.
    SignalRow& row = m_rows[receiver];
    row.receiver = receiver;
    row.frequencyHz = frequencyHz;
    row.quality = std::clamp<int32_t>(quality, 0, 100);
}

void SignalTable::Heard(uint32_t receiver, double frequencyHz, const QString& line, const QDateTime& when)
{
    SignalRow& row = m_rows[receiver];
    row.receiver = receiver;
    row.frequencyHz = frequencyHz;
    row.lastLine = line;
    row.lastHeard = when;
}

void SignalTable::Forget(uint32_t receiver) { m_rows.erase(receiver); }

std::vector<SignalRow> SignalTable::Rows() const
{
    std::vector<SignalRow> rows;
    rows.reserve(m_rows.size());
    for (const auto& [receiver, row] : m_rows)
        rows.push_back(row);
    // Receivers on equal frequencies keep their number order, so their rows do not swap between
    // refreshes.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SignalRow& a, const SignalRow& b) { return a.frequencyHz < b.frequencyHz; });
    return rows;
}
