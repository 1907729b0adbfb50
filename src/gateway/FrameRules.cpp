/*
 * Answers questions about a line from the positions of its first markers, and makes and checks the
 * "^" suffix that guards it. The functions keep no state: the two filters build on the message and
 * station tests, and the suffix functions share one CRC and one fixed suffix length.
 */
#include "gateway/FrameRules.h"

#include <zlib.h>

namespace {

constexpr int kSuffixLength = 5;  // "^" and four hexadecimal digits
constexpr qsizetype kMaxCallsignLength = 9;
constexpr qsizetype kMaxSsidLength = 2;

bool IsLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// True for empty text, so callers test for emptiness themselves.
bool AllLettersOrDigits(QStringView text)
{
    for (const QChar c : text) {
        if (!IsLetterOrDigit(c))
            return false;
    }
    return true;
}

}  // namespace

bool HasPacketShape(const QString& line)
{
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return arrow >= 0 && colon > arrow;
}

bool IsValidCallsign(QStringView callsign)
{
    if (callsign.isEmpty() || callsign.size() > kMaxCallsignLength)
        return false;
    // Splitting at the first "-" leaves a second one in the SSID part, where the character test
    // refuses it: "AB-1-" gives "1-".
    const qsizetype dash = callsign.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return AllLettersOrDigits(callsign);
    const QStringView base = callsign.left(dash);
    const QStringView ssid = callsign.mid(dash + 1);
    return !base.isEmpty() && AllLettersOrDigits(base) && !ssid.isEmpty() && ssid.size() <= kMaxSsidLength
           && AllLettersOrDigits(ssid);
}

bool HasValidHeader(const QString& line)
{
    if (!HasPacketShape(line))
        return false;
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // This is the only check the digipeater path gets; the callsign tests below cover just source
    // and destination.
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = line.at(i).unicode();
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    // For "AB1C>APRS,WIDE1:x" the arrow is at 4 and the scan stops at 9, giving the four
    // characters "APRS". An empty destination fails as a callsign.
    qsizetype destinationEnd = arrow + 1;
    while (destinationEnd < colon && !QStringView(u",*>").contains(line.at(destinationEnd)))
        ++destinationEnd;
    const QStringView header(line);
    return IsValidCallsign(header.left(arrow))
           && IsValidCallsign(header.mid(arrow + 1, destinationEnd - arrow - 1));
}

QString DropNoiseBeforeSource(const QString& line)
{
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    if (arrow < 0)
        return line;
    // Searching backwards from the arrow leaves blanks in the payload alone: "e t AB1C>APRS:hi
    // all" becomes "AB1C>APRS:hi all".
    const qsizetype blank = line.lastIndexOf(QLatin1Char(' '), arrow);
    return blank < 0 ? line : line.mid(blank + 1);
}

bool IsAprsMessage(const QString& line)
{
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    const qsizetype doubleColon = line.indexOf(QLatin1String("::"));
    return arrow >= 0 && doubleColon > arrow;
}

QString BaseCallsign(const QString& callsign)
{
    const qsizetype dash = callsign.indexOf(QLatin1Char('-'));
    return dash < 0 ? callsign : callsign.left(dash);
}

bool IsFromStation(const QString& line, const QString& stationCallsign)
{
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    if (arrow < 0)
        return false;
    // The SSID is cut from both sides, so AB1C-9 matches a station set as AB1C-2.
    return BaseCallsign(line.left(arrow)) == BaseCallsign(stationCallsign);
}

bool IsForStation(const QString& line, const QString& stationCallsign)
{
    return line.contains(QLatin1String("::") + BaseCallsign(stationCallsign));
}

int32_t CrcCalc(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                            static_cast<uInt>(bytes.size()));
    // Narrowing to 32 bits first drops any wider uLong part; 0xFFFFFFFF then reads as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

QString CrcDigits(int32_t crc)
{
    // Zero padding keeps the suffix at five characters: 26 gives "001A", -1 gives "FFFF".
    const auto low16 = static_cast<uint16_t>(static_cast<uint32_t>(crc) & 0xFFFFu);
    return QStringLiteral("%1").arg(low16, 4, 16, QLatin1Char('0')).toUpper();
}

QString FrameCheckSuffix(const QString& line) { return QLatin1Char('^') + CrcDigits(CrcCalc(line)); }

bool HasFrameCheckShape(const QString& line)
{
    return line.size() >= kSuffixLength && line.at(line.size() - kSuffixLength) == QLatin1Char('^');
}

bool FrameCheckVerifies(const QString& line)
{
    if (!HasFrameCheckShape(line))
        return false;
    const QString text = line.left(line.size() - kSuffixLength);
    // The CRC covers the text without its suffix, just as FrameCheckSuffix computed it before
    // appending.
    return line.right(kSuffixLength - 1) == CrcDigits(CrcCalc(text));
}

QString StripFrameCheck(const QString& line)
{
    // Goes by shape alone, so verify before stripping: afterwards the digits are gone.
    return HasFrameCheckShape(line) ? line.left(line.size() - kSuffixLength) : line;
}

bool PassesOutboundFilter(const QString& line, bool onlyMyMessages, const QString& stationCallsign)
{
    // With the option off, or for a line that is no message, the callsign is never looked at.
    return !onlyMyMessages || !IsAprsMessage(line) || IsFromStation(line, stationCallsign);
}

bool PassesInboundFilter(const QString& line, bool onlyMyMessages, const QString& stationCallsign)
{
    return !onlyMyMessages || !IsAprsMessage(line) || IsForStation(line, stationCallsign);
}
