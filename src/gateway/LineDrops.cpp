/*
 * Turns per-reason drop counts into one comma-joined sentence and paces how often received drops
 * are reported. ReceivedDropReport counts a drop before it may speak, and Say records the total it
 * spoke of, which Close compares with the current one.
 */
#include "gateway/LineDrops.h"

#include <QStringList>
#include <cstdio>
#include <iterator>

namespace {

// Indexed by the value of LineDrop, so the order must follow the enum; the assertion below catches
// a wrong length but not two swapped texts.
constexpr const char* kReasonText[] = {
    "without packet shape",
    "with a malformed address header",
    "repeating a packet heard on the air in the last 60 s",
    "held back by Only My Messages",
    "failing the frame check",
    "refused by the transmit limits",
    "longer than the 300 characters a receiver takes",
};
static_assert(std::size(kReasonText) == static_cast<size_t>(LineDrop::Count));

void SayOnStandardError(const QString& text)
{
    std::fprintf(stderr, "sonvale: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

uint64_t LineDrops::total() const
{
    uint64_t sum = 0;
    for (const uint64_t n : m_counts)
        sum += n;
    return sum;
}

QString LineDrops::Summary() const
{
    QStringList parts;
    for (size_t i = 0; i < m_counts.size(); ++i) {
        if (m_counts[i] > 0)
            parts.append(QString::number(m_counts[i]) + QLatin1Char(' ') + QLatin1String(kReasonText[i]));
    }
    return parts.join(QStringLiteral(", "));
}

void ReceivedDropReport::Add(LineDrop reason, int32_t now)
{
    m_drops.Add(reason);
    // After a report at tick 100, a drop at 159 is only counted and one at 160 speaks again.
    if (m_said == 0 || now - m_saidAt >= kQuietSeconds) {
        m_saidAt = now;
        Say("so far");
    }
}

void ReceivedDropReport::Close()
{
    if (m_drops.total() > m_said)
        Say("in all");
}

void ReceivedDropReport::Say(const char* when)
{
    m_said = m_drops.total();
    SayOnStandardError(
        QStringLiteral("received lines dropped %1: %2.").arg(QLatin1String(when), m_drops.Summary()));
}
