/*
 * Classifies, filters and checks monitor lines by plain text searches, without changing its
 * arguments or keeping state. The two filters combine the message test with a station test, which
 * ignores the station's SSID. FrameCheckSuffix and FrameCheckVerifies compute their digits the
 * same way, through CrcCalc and CrcDigits. StripFrameCheck goes by shape alone, so verify a line
 * before stripping it.
 */
#include "gateway/FrameRules.h"

#include <zlib.h>

namespace {

constexpr int kSuffixLength = 5;  // "^" and four hexadecimal digits

}  // namespace

bool HasPacketShape(const QString& line)
{
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // A missing ":" is -1 and fails the comparison, but a missing ">" needs its own test, as any
    // colon would come after -1.
    return arrow >= 0 && colon > arrow;
}

QString DropNoiseBeforeSource(const QString& line)
{
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    if (arrow < 0)
        return line;
    // The search runs backwards from the arrow, so blanks in the payload do not count: "x
    // CALL>DEST:a b" becomes "CALL>DEST:a b".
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
    return BaseCallsign(line.left(arrow)) == BaseCallsign(stationCallsign);
}

bool IsForStation(const QString& line, const QString& stationCallsign)
{
    return line.contains(QLatin1String("::") + BaseCallsign(stationCallsign));
}

int32_t CrcCalc(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // The inner call with Z_NULL yields zlib's starting value for the checksum.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                            static_cast<uInt>(bytes.size()));
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

QString CrcDigits(int32_t crc)
{
    // Going through unsigned keeps negative values well defined: -1 gives "FFFF". Small values are
    // padded, so 0xAB gives "00AB".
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
    return line.right(kSuffixLength - 1) == CrcDigits(CrcCalc(text));
}

QString StripFrameCheck(const QString& line)
{
    return HasFrameCheckShape(line) ? line.left(line.size() - kSuffixLength) : line;
}

bool PassesOutboundFilter(const QString& line, bool onlyMyMessages, const QString& stationCallsign)
{
    // Evaluated left to right, so callsigns are compared only for messages while the option is on.
    return !onlyMyMessages || !IsAprsMessage(line) || IsFromStation(line, stationCallsign);
}

bool PassesInboundFilter(const QString& line, bool onlyMyMessages, const QString& stationCallsign)
{
    return !onlyMyMessages || !IsAprsMessage(line) || IsForStation(line, stationCallsign);
}
