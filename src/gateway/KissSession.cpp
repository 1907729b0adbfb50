// A KISS client: data frames on port 0 become monitor lines for the air;
// every other port and the parameter commands are taken and ignored (the
// PSK31 channel is keyed by its own rules); each heard line goes back as a
// data frame on port 0.
#include "gateway/TncSession.h"

std::optional<std::string> ClientFrameToLine(const Ax25Decoded& decoded, TncDrops& drops)
{
    switch (decoded.error) {
        case Ax25Error::None:
            break;
        case Ax25Error::Truncated:
            drops.Add(TncDrop::Truncated);
            return std::nullopt;
        case Ax25Error::BadAddress:
            drops.Add(TncDrop::BadAddress);
            return std::nullopt;
        case Ax25Error::NotUi:
            drops.Add(TncDrop::NotUi);
            return std::nullopt;
    }
    Ax25UiFrame frame = *decoded.frame;
    if (!FitInfoToOneLine(frame.info)) {
        drops.Add(TncDrop::LineEnd);
        return std::nullopt;
    }
    return FrameToMonitorLine(frame);
}

KissSession::KissSession(TncSessionHooks hooks) : m_hooks(std::move(hooks)) {}

void KissSession::Feed(std::span<const uint8_t> bytes)
{
    for (KissFrame& frame : m_decoder.Take(bytes))
        m_waiting.push_back(std::move(frame));
    m_hooks.drops->Add(TncDrop::TooLong, m_decoder.droppedTooLong() - m_tooLongCounted);
    m_tooLongCounted = m_decoder.droppedTooLong();
}

bool KissSession::Step()
{
    if (m_waiting.empty())
        return false;
    const KissFrame frame = std::move(m_waiting.front());
    m_waiting.pop_front();
    if (frame.port != 0 || frame.command != kKissData)
        return true;
    if (const auto line = ClientFrameToLine(DecodeAx25(frame.data), *m_hooks.drops))
        m_hooks.lineIn(*line);
    return true;
}

Bytes KissSession::Heard(const Ax25UiFrame&, const Bytes& encoded) { return KissEncodeData(encoded); }
