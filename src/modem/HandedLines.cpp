/*
 * Places each client line on a running count of bits handed over, then compares those positions
 * with handed minus remaining to tell lines already sent from cut and unbegun ones.
 */
#include "modem/HandedLines.h"

#include <algorithm>

void HandedLines::Clear()
{
    m_lines.clear();
    m_handed = 0;
}

void HandedLines::AddOther(int64_t bits) { m_handed += bits; }

void HandedLines::AddLine(const QString& line, int64_t bits)
{
    m_lines.push_back({line, m_handed, m_handed + bits});
    m_handed += bits;
}

int64_t HandedLines::SentBits(int64_t remainingBits) const
{
    return std::max<int64_t>(0, m_handed - remainingBits);
}

void HandedLines::DropSent(int64_t remainingBits)
{
    const int64_t sent = SentBits(remainingBits);
    while (!m_lines.empty() && m_lines.front().end <= sent)
        m_lines.pop_front();
}

HandedLines::Unsent HandedLines::Find(int64_t remainingBits) const
{
    const int64_t sent = SentBits(remainingBits);
    Unsent unsent;
    for (const Line& line : m_lines) {
        if (line.end <= sent)
            continue;
        // Lines at 0..100 and 100..250 with 180 bits remaining give sent = 70: the first is cut,
        // the second not begun.
        if (line.start < sent)
            unsent.cut = line.text;
        else
            ++unsent.notBegun;
    }
    return unsent;
}
