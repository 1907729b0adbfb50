// The airtime arithmetic of the transmit limits: what a line, a
// transmission's framing and a CW identification cost in bits.
#include "modem/TxLimits.h"

#include "psk31/morse.h"
#include "psk31/transmitter.h"
#include "psk31/tx_items.h"

static_assert(kMaxCwIdChars == psk31::Transmitter::kMaxCwText);

namespace {

// CW identification at speed 2: 20 words a minute, 60 ms a dot, about 1.9
// bits of PSK31 airtime; with a pause before it and the ramps.
constexpr double kBitsPerCwUnit = 0.06 * psk31::kSymbolRate;
constexpr int64_t kCwIdFrameBits = 2 * psk31::Transmitter::kPreambleSymbols;

}  // namespace

int64_t AirtimeBits(const QString& text)
{
    int64_t bits = 0;
    for (QChar c : text)
        bits += psk31::varicodeBits(static_cast<uint8_t>(c.unicode() <= 0xff ? c.unicode() : '?'));
    return bits;
}

int64_t SecondsToBits(int64_t seconds) { return seconds * 125 / 4; }

double BitsToSeconds(int64_t bits) { return static_cast<double>(bits) / psk31::kSymbolRate; }

int64_t TransmissionOverheadBits()
{
    return psk31::Transmitter::kPreambleSymbols + psk31::Transmitter::kFlushSymbols
           + psk31::Transmitter::kPostambleSymbols;
}

int64_t CwIdBits(const QString& text)
{
    int64_t units = 0;
    for (QChar c : text) {
        const char ch = c.unicode() <= 0xff ? static_cast<char>(c.unicode()) : '?';
        if (ch == ' ') {
            units += 4;
            continue;
        }
        const std::string_view sign = psk31::morseOf(ch);
        if (sign.empty())
            continue;
        for (char element : sign)
            units += (element == '-' ? 3 : 1) + 1;
        units += 2;  // with the last element's gap: 3 between characters
    }
    return kCwIdFrameBits + static_cast<int64_t>(units * kBitsPerCwUnit + 0.5);
}

QString CwIdTextProblem(const QString& text, int32_t maxSeconds)
{
    // The modem would key only the first characters, and say nothing.
    if (text.size() > kMaxCwIdChars)
        return QStringLiteral("its %1 characters are more than the modem's %2")
            .arg(text.size())
            .arg(kMaxCwIdChars);
    const int64_t bits = CwIdBits(text);
    if (TransmissionOverheadBits() + bits > SecondsToBits(maxSeconds))
        return QStringLiteral(
                   "its Morse takes %1 s, more than one transmission of [LIMITS] TX_MAX_SECONDS = %2 holds")
            .arg(BitsToSeconds(bits), 0, 'f', 1)
            .arg(maxSeconds);
    return {};
}

qsizetype WholeLinesThatFit(const QString& queue, qsizetype maxChars, int64_t maxBits)
{
    qsizetype taken = 0;
    int64_t bits = 0;
    while (taken < queue.size()) {
        const qsizetype end = queue.indexOf(QLatin1Char('\r'), taken);
        if (end < 0)
            break;  // not a whole line
        const QString line = queue.mid(taken, end + 1 - taken);
        const int64_t lineBits = AirtimeBits(line);
        if (end + 1 > maxChars || bits + lineBits > maxBits)
            break;
        bits += lineBits;
        taken = end + 1;
    }
    return taken;
}
