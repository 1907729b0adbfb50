// An AGWPE client. It asks about the one radio port, registers its
// callsign, switches raw ('k') and monitor ('m') frames on, and sends UI
// frames raw ('K') or as unproto data ('M', 'V' with digipeaters); whatever
// it sends becomes a monitor line for the air. Connected mode is not offered:
// a connect request is answered as a failed connection.
#include <cstdio>

#include "gateway/TncSession.h"

namespace {

// The version the clients see: the protocol level they know, not ours.
constexpr uint16_t kVersionMajor = 2005;
constexpr uint16_t kVersionMinor = 127;

void PutLittleEndian(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes TextData(const std::string& text)
{
    Bytes data(text.begin(), text.end());
    data.push_back(0);  // the protocol's texts end with a NUL
    return data;
}

// The monitor text of a heard UI frame:
//  " 1:Fm SOURCE To DEST Via DIGI1,DIGI2* <UI pid=F0 Len=5 >[12:34:56]\r" info "\r\r"
Bytes MonitorData(const Ax25UiFrame& frame, const std::string& timeOfDay)
{
    std::string text = " 1:Fm " + Ax25AddressText(frame.source) + " To " + Ax25AddressText(frame.destination);
    if (!frame.digipeaters.empty())
        text += " Via " + Ax25PathText(frame.digipeaters);
    char tail[64];
    std::snprintf(tail, sizeof tail, " <UI pid=%02X Len=%zu >[%s]\r", kPidNoLayer3, frame.info.size(),
                  timeOfDay.c_str());
    return TextData(text + tail + frame.info + "\r\r");
}

}  // namespace

AgwSession::AgwSession(TncSessionHooks hooks, std::string portName)
    : m_hooks(std::move(hooks)), m_portName(std::move(portName))
{
}

void AgwSession::Feed(std::span<const uint8_t> bytes)
{
    for (AgwPacket& packet : m_reader.Take(bytes))
        m_waiting.push_back(std::move(packet));
    m_hooks.drops->Add(TncDrop::TooLong, m_reader.droppedTooLong() - m_tooLongCounted);
    m_tooLongCounted = m_reader.droppedTooLong();
}

void AgwSession::Reply(AgwPacket packet) { m_hooks.reply(EncodeAgw(packet)); }

bool AgwSession::Step()
{
    if (m_waiting.empty())
        return false;
    const AgwPacket request = std::move(m_waiting.front());
    m_waiting.pop_front();
    AgwPacket answer;
    answer.port = request.port;
    answer.kind = request.kind;
    switch (request.kind) {
        case 'R':
            answer.port = 0;
            PutLittleEndian(answer.data, kVersionMajor, 4);
            PutLittleEndian(answer.data, kVersionMinor, 4);
            Reply(answer);
            break;
        case 'G':
            answer.port = 0;
            answer.data = TextData("1;Port1 " + m_portName + ";");
            Reply(answer);
            break;
        case 'g':
            // Baud rate code, traffic level, TX delay, TX tail, persistence,
            // slot time, max frames, active connections, bytes in 2 minutes:
            // nothing here is a radio parameter a client can set.
            answer.data = {0, 0, 0, 0, 63, 10, 1, 0};
            PutLittleEndian(answer.data, 0, 4);
            Reply(answer);
            break;
        case 'X':
            answer.callFrom = request.callFrom;
            answer.data = {static_cast<uint8_t>(ParseAx25Address(request.callFrom) ? 1 : 0)};
            Reply(answer);
            break;
        case 'x':
        case 'P':  // login: nobody to log in to
            break;
        case 'm':
            m_monitor = !m_monitor;
            break;
        case 'k':
            m_raw = !m_raw;
            break;
        case 'y':
            PutLittleEndian(answer.data, static_cast<uint32_t>(std::max(0, m_hooks.framesWaiting())), 4);
            Reply(answer);
            break;
        case 'K':
            SendFrame(request);
            break;
        case 'M':
        case 'V':
            SendUnproto(request);
            break;
        case 'C':
        case 'c':
        case 'v':
            RefuseConnect(request);
            break;
        default:
            m_hooks.drops->Add(TncDrop::NotOffered);
            break;
    }
    return true;
}

// A raw frame: one byte naming the port as in KISS, then the AX.25 frame.
void AgwSession::SendFrame(const AgwPacket& request)
{
    if (request.data.empty()) {
        m_hooks.drops->Add(TncDrop::Truncated);
        return;
    }
    const std::span<const uint8_t> frame = std::span(request.data).subspan(1);
    if (const auto line = ClientFrameToLine(DecodeAx25(frame), *m_hooks.drops))
        m_hooks.lineIn(*line);
}

// Unproto data from callFrom to callTo; for 'V' the data starts with the
// number of digipeaters and their callsigns, ten bytes each.
void AgwSession::SendUnproto(const AgwPacket& request)
{
    Ax25UiFrame frame;
    const auto source = ParseAx25Address(request.callFrom);
    const auto destination = ParseAx25Address(request.callTo);
    if (!source || !destination) {
        m_hooks.drops->Add(TncDrop::BadAddress);
        return;
    }
    frame.source = *source;
    frame.destination = *destination;
    size_t infoAt = 0;
    if (request.kind == 'V') {
        if (request.data.empty()) {
            m_hooks.drops->Add(TncDrop::Truncated);
            return;
        }
        const size_t count = request.data[0];
        if (count > kMaxDigipeaters) {
            m_hooks.drops->Add(TncDrop::BadAddress);
            return;
        }
        infoAt = 1 + count * kAgwCallLength;
        if (request.data.size() < infoAt) {
            m_hooks.drops->Add(TncDrop::Truncated);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const auto field = std::span(request.data).subspan(1 + i * kAgwCallLength, kAgwCallLength);
            const auto digipeater = ParseAx25Address(AgwCallField(field));
            if (!digipeater) {
                m_hooks.drops->Add(TncDrop::BadAddress);
                return;
            }
            frame.digipeaters.push_back(*digipeater);
        }
    }
    frame.info.assign(request.data.begin() + static_cast<std::ptrdiff_t>(infoAt), request.data.end());
    if (!FitInfoToOneLine(frame.info)) {
        m_hooks.drops->Add(TncDrop::LineEnd);
        return;
    }
    m_hooks.lineIn(FrameToMonitorLine(frame));
}

// The answer a client gets when the station it called never answers.
void AgwSession::RefuseConnect(const AgwPacket& request)
{
    m_hooks.drops->Add(TncDrop::NotOffered);
    AgwPacket answer;
    answer.port = request.port;
    answer.kind = 'd';
    answer.callFrom = request.callTo;
    answer.callTo = request.callFrom;
    answer.data = TextData("*** DISCONNECTED RETRYOUT With " + request.callTo + "\r");
    Reply(answer);
}

Bytes AgwSession::Heard(const Ax25UiFrame& frame, const Bytes& encoded)
{
    Bytes out;
    if (m_raw) {
        AgwPacket raw;
        raw.kind = 'K';
        raw.callFrom = Ax25AddressText(frame.source);
        raw.callTo = Ax25AddressText(frame.destination);
        raw.data.push_back(kKissData);  // port 0, data
        raw.data.insert(raw.data.end(), encoded.begin(), encoded.end());
        out = EncodeAgw(raw);
    }
    if (m_monitor) {
        AgwPacket monitor;
        monitor.kind = 'U';
        monitor.pid = kPidNoLayer3;
        monitor.callFrom = Ax25AddressText(frame.source);
        monitor.callTo = Ax25AddressText(frame.destination);
        monitor.data = MonitorData(frame, m_hooks.timeOfDay());
        const Bytes bytes = EncodeAgw(monitor);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
