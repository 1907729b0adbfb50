/*
 * Gathers the characters of the numbered receivers into lines, keeps the signal table current, and
 * hands on the packets found in finished lines. Take drives this event by event; the main
 * receiver's finished lines enter through MainLine. Both routes meet in PassLine, so a packet
 * heard by several receivers is checked against one shared record. The glue's configure and tune
 * may be left empty, but rules, dropped and heard are called unchecked and must be set.
 */
#include "band/BandReception.h"

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "band/frmSignals.h"
#include "gateway/CutOffPacket.h"

namespace {

// Steady rather than wall-clock time, so setting the system clock cannot stretch or shorten the
// window in which copies are recognised.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

BandReception::BandReception(Glue glue, QObject* parent) : QObject(parent), m_glue(std::move(glue))
{
    if (!m_glue.steadyMs)
        m_glue.steadyMs = SteadyMs;
    if (!m_glue.now)
        m_glue.now = [] { return QDateTime::currentDateTime(); };
}

// The window was given a reference to this object when it was made, so it must not outlive it.
BandReception::~BandReception()
{
    if (m_window)
        delete m_window.data();
}

void BandReception::Load(const QString& ini)
{
    const BandProfileReading reading = ReadBandProfile(ini);
    for (const QString& problem : reading.problems) {
        if (m_problemsSaid.contains(problem))
            continue;
        m_problemsSaid << problem;
        std::fprintf(stderr, "sonvale: %s\n", qPrintable(problem));
        std::fflush(stderr);
    }
    // m_configured lets the first load through even when the profile read equals the initial one;
    // later loads call configure only on a change.
    if (m_configured && reading.profile == m_profile)
        return;
    m_profile = reading.profile;
    m_configured = true;
    if (m_glue.configure)
        m_glue.configure(m_profile);
}

void BandReception::Take(const BandEvent& event)
{
    if (event.receiver == 0)
        return;  // the main receiver's take the window's path
    switch (event.kind) {
        case BandEvent::Kind::Signal:
            m_table.Update(event.receiver, event.frequencyHz, event.quality);
            ForgetBeyondBound();
            Q_EMIT SignalsChanged();
            break;
        case BandEvent::Kind::Character: {
            if (!m_lines.contains(event.receiver)) {
                // The entry is made and the bound applied before the reference below is taken,
                // because trimming may erase entries and would leave an earlier reference
                // dangling.
                m_lines[event.receiver];
                ForgetBeyondBound();
            }
            Receiver& receiver = m_lines[event.receiver];
            receiver.frequencyHz = event.frequencyHz;
            if (const std::optional<QString> line = receiver.line.Add(event.code)) {
                // An empty line is not recorded in the table as something heard, though it still
                // goes through PassLine.
                if (!line->isEmpty())
                    m_table.Heard(event.receiver, receiver.frequencyHz, *line, m_glue.now());
                PassLine(*line, event.receiver, receiver.frequencyHz);
                Q_EMIT SignalsChanged();
            }
            break;
        }
        case BandEvent::Kind::LineBroken:
            LineBroken(event.receiver, event.reason);
            break;
        case BandEvent::Kind::SignalGone:
            // Must come before the erase: LineBroken needs the receiver's unfinished line to tell
            // whether a packet was cut off.
            LineBroken(event.receiver, event.reason);
            m_lines.erase(event.receiver);
            m_table.Forget(event.receiver);
            Q_EMIT SignalsChanged();
            break;
    }
}

void BandReception::ForgetBeyondBound()
{
    while (m_lines.size() > kMaxReceiversHeld)
        m_lines.erase(m_lines.begin());
    while (m_table.size() > kMaxReceiversHeld)
        m_table.Forget(m_table.Oldest());
}

// A receiver that has sent no character yet has no entry and nothing to report. Otherwise the line
// starts afresh, and the entry stays for the characters that follow.
void BandReception::LineBroken(uint32_t receiver, int32_t reason)
{
    const auto found = m_lines.find(receiver);
    if (found == m_lines.end())
        return;
    SayIfPacketCutOff(found->second.line.Restart(), reason,
                      QStringLiteral(" at %1 Hz").arg(std::lround(found->second.frequencyHz)));
}

// The main receiver goes in as number 0, which cannot clash with the others, as they count from 1.
void BandReception::MainLine(const QString& received) { PassLine(received, 0, m_mainHz); }

void BandReception::PassLine(const QString& received, uint32_t receiver, double frequencyHz)
{
    const ReceivedLineVerdict verdict = CheckReceivedLine(received, m_glue.rules());
    if (verdict.drop) {
        m_glue.dropped(*verdict.drop);
        return;
    }
    if (!verdict.packet)
        return;  // text, not a packet
    if (IsCopy(verdict.packet->line, receiver, frequencyHz))
        return;  // another receiver's copy of this transmission went through
    m_glue.heard(*verdict.packet);
}

// Tells whether another receiver already delivered this packet. Say receiver 3 delivers it and
// receiver 5 decodes the same transmission: IsNew refuses it, 5 has no delivery of its own, so it
// is a copy. If 3 then sends the same text again within the window, that is a real repeat and
// passes even when IsNew refuses it.
bool BandReception::IsCopy(const QString& packet, uint32_t receiver, double frequencyHz)
{
    const int64_t now = m_glue.steadyMs();
    // Entries are in time order, so checking the front is enough. Trimming at kMaxKept, not above
    // it, leaves room for the one added below.
    while (!m_delivered.empty()
           && (now - m_delivered.front().ms > LineCopies::kWindowMs
               || m_delivered.size() >= LineCopies::kMaxKept))
        m_delivered.pop_front();
    const bool ownRepeat = std::any_of(m_delivered.begin(), m_delivered.end(), [&](const Delivered& d) {
        return d.receiver == receiver && d.packet == packet;
    });
    // Lines are Latin-1 throughout, so one byte a character compares them.
    const QByteArray bytes = packet.toLatin1();
    const bool isNew = m_copies.IsNew(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), frequencyHz, now);
    if (!isNew && !ownRepeat)
        return true;
    // Only packets let through are recorded. If copies were too, receiver 5's next decode would
    // count as its own repeat and pass.
    m_delivered.push_back({receiver, packet, now});
    return false;
}

void BandReception::ShowWindow(QWidget* owner)
{
    // The owner matters only when the window is created; while it exists, later calls just bring
    // it to the front.
    if (!m_window)
        m_window = new frmSignals(*this, owner);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void BandReception::CloseWindow()
{
    if (m_window)
        m_window->close();
}

void BandReception::TuneTo(double frequencyHz)
{
    if (m_glue.tune)
        m_glue.tune(static_cast<int32_t>(std::lround(frequencyHz)));
}
