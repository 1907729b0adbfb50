/*
 * Turns packets into AGWPE bytes and a byte stream back into packets. Both directions share the
 * header offsets below. The reader accepts the stream in slices of any size: it gathers a header,
 * reads the data length from it, gathers that much data, and keeps whatever is unfinished in its
 * members for the next call.
 */
#include "gateway/AgwPacket.h"

#include <algorithm>

namespace {

constexpr size_t kPortAt = 0;
constexpr size_t kKindAt = 4;
constexpr size_t kPidAt = 6;
constexpr size_t kCallFromAt = 8;
constexpr size_t kCallToAt = 18;
constexpr size_t kLengthAt = 28;

// Relies on the header being zeroed beforehand, which is what pads a short callsign; one of ten
// characters gets no NUL.
void PutCall(Bytes& out, size_t at, const std::string& call)
{
    std::copy_n(call.begin(), std::min(call.size(), kAgwCallLength),
                out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The bytes 2C 01 00 00 give 300. Each is widened before its shift, so a high top byte cannot run
// into a sign bit.
uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
           | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

Bytes EncodeAgw(const AgwPacket& packet)
{
    Bytes out(kAgwHeaderLength, 0);
    out[kPortAt] = packet.port;
    out[kKindAt] = static_cast<uint8_t>(packet.kind);
    out[kPidAt] = packet.pid;
    PutCall(out, kCallFromAt, packet.callFrom);
    PutCall(out, kCallToAt, packet.callTo);
    const auto length = static_cast<uint32_t>(packet.data.size());
    for (int i = 0; i < 4; ++i)
        out[kLengthAt + i] = static_cast<uint8_t>(length >> (8 * i));
    out.insert(out.end(), packet.data.begin(), packet.data.end());
    return out;
}

std::string AgwCallField(std::span<const uint8_t> field)
{
    std::string call;
    for (const uint8_t b : field) {
        if (b == 0)
            break;
        call.push_back(static_cast<char>(b));
    }
    // Only the ends are trimmed: in "  AB " the first kept index is 2 and the last is 3, so two
    // characters remain.
    const size_t first = call.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return call.substr(first, call.find_last_not_of(' ') - first + 1);
}

std::vector<AgwPacket> AgwReader::Take(std::span<const uint8_t> bytes)
{
    std::vector<AgwPacket> packets;
    while (!bytes.empty()) {
        if (m_skip > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(m_skip, bytes.size()));
            m_skip -= n;
            bytes = bytes.subspan(n);
            continue;
        }
        // Fill the header first, then exactly the data it announces.
        const size_t want = m_pending.size() < kAgwHeaderLength
                                ? kAgwHeaderLength
                                : kAgwHeaderLength + ReadLittleEndian32(&m_pending[kLengthAt]);
        const size_t n = std::min(want - m_pending.size(), bytes.size());
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        if (m_pending.size() < kAgwHeaderLength)
            break;
        const uint32_t length = ReadLittleEndian32(&m_pending[kLengthAt]);
        // Checked as soon as the header is complete, so m_pending never holds more than 36 + 2048
        // bytes. With 5000 announced and 1000 already here, the next pass leaves m_skip at 4000.
        if (length > kMaxData) {
            ++m_tooLong;
            m_skip = length;
            m_pending.clear();
            continue;
        }
        // The loop goes on to the data if bytes remain; otherwise the partial packet waits for the
        // next call. A length of 0 completes at once.
        if (m_pending.size() < kAgwHeaderLength + length)
            continue;
        AgwPacket packet;
        packet.port = m_pending[kPortAt];
        packet.kind = static_cast<char>(m_pending[kKindAt]);
        packet.pid = m_pending[kPidAt];
        packet.callFrom = AgwCallField(std::span(m_pending).subspan(kCallFromAt, kAgwCallLength));
        packet.callTo = AgwCallField(std::span(m_pending).subspan(kCallToAt, kAgwCallLength));
        packet.data.assign(m_pending.begin() + kAgwHeaderLength, m_pending.end());
        packets.push_back(std::move(packet));
        m_pending.clear();
    }
    return packets;
}
